// The browser build's transport of the picture downloads: the browser's fetch, run by the page
// (st_fetch_* in downloads_web.js) while the frames go on. The page gathers the body under the
// limits (the size cap, the total time-out, the low-speed rule) and hands it over whole; poll()
// finds it finished between frames and ends it as natively (downloads_shared.cpp): decoded in
// the page's Web Worker. Compiled for the browser only.
#ifdef __EMSCRIPTEN__
#include <utility>

#include "engine/net/downloads.h"
#include "engine/render/picture_decode.h"

extern "C" {
// Starts a fetch of `url`; its handle.
int st_fetch_start(const char* url, double maxBytes, double totalTimeoutMs,
                   double lowSpeedBytesPerSecond, double lowSpeedSeconds);
// -1 while the transfer runs; when it has ended, the size of the body it holds (0 after a
// failure), with the HTTP status (0 when none came) and the error ("" when none).
int st_fetch_poll(int handle, int* status, char* error, int errorSize);
// Copies the finished body to `to` and forgets the transfer.
void st_fetch_take(int handle, uint8_t* to);
// Stops a transfer and forgets it.
void st_fetch_drop(int handle);
}

namespace engine {

struct Downloads::Transfer {
    DownloadRef download;
    int handle = 0;
};

Downloads::Downloads(Engine& engine) : engine_(engine) {
    // The page's packaged data holds the game's raw files here (platform/web/web.cmake).
    rawFilesPath = "/raw";
}

Downloads::~Downloads() {
    for (auto& t : transfers_)
        st_fetch_drop(t->handle);
}

void Downloads::dropTransfer(const DownloadRef& d) {
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
        if ((*it)->download != d) continue;
        st_fetch_drop((*it)->handle);
        transfers_.erase(it);
        return;
    }
}

void Downloads::startTransfer(const DownloadRef& d, const std::string& address) {
    auto t = std::make_unique<Transfer>();
    t->download = d;
    t->handle = st_fetch_start(address.c_str(), static_cast<double>(limits.maxBytes),
                               static_cast<double>(limits.totalTimeoutMs),
                               static_cast<double>(limits.lowSpeedBytesPerSecond),
                               static_cast<double>(limits.lowSpeedSeconds));
    transfers_.push_back(std::move(t));
}

void Downloads::pollTransfers() {
    // The ended ones leave the list before any is finished: finishing may start new ones.
    std::vector<std::unique_ptr<Transfer>> ended;
    std::vector<int> sizes;
    std::vector<std::string> errors;
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        int status = 0;
        char error[512] = {};
        int size = st_fetch_poll((*it)->handle, &status, error, sizeof error);
        if (size < 0) {
            ++it;
            continue;
        }
        (*it)->download->status_ = status;
        sizes.push_back(size);
        errors.emplace_back(error);
        ended.push_back(std::move(*it));
        it = transfers_.erase(it);
    }
    for (size_t i = 0; i < ended.size(); ++i) {
        std::vector<uint8_t> body(static_cast<size_t>(sizes[i]));
        st_fetch_take(ended[i]->handle, body.data());
        copiedLastPoll_ += body.size();
        std::string error = std::move(errors[i]);
        // The same refusal as natively, where the first twelve bytes are looked at as they come.
        if (error.empty() && body.size() >= 12 &&
            sniffPicture(body.data(), body.size()) == PictureFormat::None)
            error = "body is not a picture (PNG, JPEG or WebP)";
        finish(ended[i]->download, body, std::move(error));
    }
}

}  // namespace engine
#endif
