#include "engine/net/downloads.h"

#include <curl/curl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/trace.h"
#include "engine/render/picture_decode.h"
#include "engine/scene/engine.h"

namespace engine {

namespace {

void globalInit() {
    static const bool once = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)once;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool isWebAddress(std::string_view url) {
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

}  // namespace

// One transfer in flight. The body is checked as it arrives: against the size cap, and, once
// its first bytes are in, for a picture's signature, so that a large or wrong body is not
// read to its end.
struct Downloads::Transfer {
    DownloadRef download;
    CURL* easy = nullptr;
    std::vector<uint8_t> body;
    size_t maxBytes = 0;
    std::string refused;  // why the body was cut off, when it was
    bool sniffed = false;

    static size_t onData(char* ptr, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (t->body.size() + n > t->maxBytes) {
            t->refused = "body larger than " + std::to_string(t->maxBytes) + " bytes refused";
            return 0;  // makes curl stop with a write error
        }
        t->body.insert(t->body.end(), ptr, ptr + n);
        if (!t->sniffed && t->body.size() >= 12) {
            t->sniffed = true;
            if (sniffPicture(t->body.data(), t->body.size()) == PictureFormat::None) {
                t->refused = "body is not a picture (PNG, JPEG or WebP)";
                return 0;
            }
        }
        return n;
    }
};

Downloads::Downloads(Engine& engine) : engine_(engine) {
    // The game ships its raw files in "raw" beside the program.
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) rawFilesPath = (exe.parent_path() / "raw").string();
}

Downloads::~Downloads() {
    for (auto& t : transfers_) {
        if (multi_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
        curl_easy_cleanup(t->easy);
    }
    transfers_.clear();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

size_t Downloads::inFlight() const {
    return transfers_.size() + pendingFiles_.size();
}

bool Downloads::insideRawFolder(const std::string& path) const {
    if (rawFilesPath.empty() || path.empty()) return false;
    std::error_code ec;
    auto root = std::filesystem::weakly_canonical(rawFilesPath, ec);
    if (ec) return false;
    auto file = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    // Inside means below the folder after "..", links and doubled slashes are resolved.
    auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return r == root.end() && f != file.end();
}

DownloadRef Downloads::get(std::string url) {
    auto d = std::make_shared<Download>(std::move(url));
    if (!isWebAddress(d->url())) {
        if (insideRawFolder(d->url())) {
            pendingFiles_.push_back(d);
        } else {
            auto t = std::make_unique<Transfer>();
            t->download = d;
            finish(*t, "unsupported address (only http and https)");
        }
        return d;
    }
    globalInit();
    if (!multi_) multi_ = curl_multi_init();
    CURL* easy = curl_easy_init();
    auto t = std::make_unique<Transfer>();
    t->download = d;
    t->maxBytes = limits.maxBytes;
    if (!multi_ || !easy) {
        if (easy) curl_easy_cleanup(easy);
        finish(*t, "the HTTP client could not start");
        return d;
    }
    t->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, d->url().c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    // A declared length over the cap is refused before the body comes.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // What one frame copies is bounded twice: curl reads up to a hundred buffers per transfer
    // in one poll (a 4 KB buffer: 400 KB), and each transfer is held to `maxBytesPerSecond`
    // (2 MB/s: 35 KB a frame at 60 Hz; an ad picture of 300 KB still comes in a sixth of a
    // second).
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 4096L);
    curl_easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE,
                     static_cast<curl_off_t>(limits.maxBytesPerSecond));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "slimetoys");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        t->easy = nullptr;
        finish(*t, "the HTTP client could not start");
        return d;
    }
    transfers_.push_back(std::move(t));
    return d;
}

void Downloads::poll() {
    // Files of the raw folder are on this device: read them at once, one frame after asking,
    // as a download would end.
    for (auto files = std::exchange(pendingFiles_, {}); auto& d : files)
        finishFile(d);
    if (!multi_ || transfers_.empty()) return;
    auto* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(multi, &running);  // non-blocking: does what the sockets allow now
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        CURL* easy = m->easy_handle;
        CURLcode code = m->data.result;
        Transfer* t = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &t);
        auto it = std::find_if(transfers_.begin(), transfers_.end(),
                               [&](const auto& p) { return p.get() == t; });
        if (it == transfers_.end()) continue;
        std::unique_ptr<Transfer> done = std::move(*it);
        transfers_.erase(it);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        done->download->status_ = static_cast<int>(status);
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        done->easy = nullptr;
        std::string error;
        if (!done->refused.empty())
            error = done->refused;
        else if (code == CURLE_FILESIZE_EXCEEDED)
            error = "body larger than " + std::to_string(limits.maxBytes) + " bytes refused";
        else if (code == CURLE_TOO_MANY_REDIRECTS)
            error = "more than " + std::to_string(limits.maxRedirects) + " redirects";
        else if (code != CURLE_OK)
            error = curl_easy_strerror(code);
        else if (status < 200 || status >= 300)
            error = "HTTP status " + std::to_string(status);
        finish(*done, std::move(error));
    }
}

void Downloads::finishFile(const DownloadRef& d) {
    auto t = std::make_unique<Transfer>();
    t->download = d;
    std::ifstream in(d->url(), std::ios::binary);
    if (!in) {
        finish(*t, "cannot read " + d->url());
        return;
    }
    t->body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (t->body.size() > limits.maxBytes) {
        t->body.clear();
        finish(*t, "file larger than " + std::to_string(limits.maxBytes) + " bytes refused");
        return;
    }
    d->status_ = 200;
    finish(*t, {});
}

void Downloads::finish(Transfer& t, std::string error) {
    Download& d = *t.download;
    d.bytes_ = t.body.size();
    if (error.empty()) {
        auto tex = std::make_shared<Texture>();
        if (decodePicture(t.body.data(), t.body.size(), *tex, error, limits.maxPixels)) {
            // Named after the file the address ends in, without its query.
            std::string name = d.url().substr(0, d.url().find_first_of("?#"));
            name = name.substr(name.find_last_of('/') + 1);
            tex->name = name;
            d.texture_ = std::move(tex);
        }
    }
    std::vector<uint8_t>().swap(t.body);
    d.error_ = std::move(error);
    d.done_ = true;
    engine_.trace().download(d.url(), d.status(), d.bytes(), d.error());
    if (!d.error_.empty()) engine_.log("download failed: " + d.url() + ": " + d.error_);
}

SpriteRef spriteFromTexture(const TextureRef& texture, std::string name) {
    auto s = std::make_shared<Sprite>();
    s->name = name.empty() && texture ? texture->name : std::move(name);
    s->texture = texture;
    s->x = s->y = 0;
    s->w = texture ? texture->width : 0;
    s->h = texture ? texture->height : 0;
    s->pivot = {0.5f, 0.5f};
    return s;
}

}  // namespace engine
