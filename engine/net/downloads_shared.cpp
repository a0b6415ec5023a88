// What the picture downloads of both builds share: the addresses that go out, the packaged raw
// files read from their folder, and the end of every download (the body decoded into a texture
// under the size limits, the "download" trace event, the failure's log line). The transports
// are downloads.cpp (libcurl) and downloads_web.cpp (the browser's fetch).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "engine/core/trace.h"
#include "engine/net/downloads.h"
#include "engine/render/picture_decode.h"
#include "engine/scene/engine.h"

namespace engine {

namespace {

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
    if (isWebAddress(d->url())) {
        startTransfer(d);
    } else if (insideRawFolder(d->url())) {
        pendingFiles_.push_back(d);
    } else {
        std::vector<uint8_t> none;
        finish(*d, none, "unsupported address (only http and https)");
    }
    return d;
}

void Downloads::poll() {
    // Files of the raw folder are on this device: read them at once, one frame after asking,
    // as a download would end.
    for (auto files = std::exchange(pendingFiles_, {}); auto& d : files)
        finishFile(d);
    if (!transfers_.empty()) pollTransfers();
}

void Downloads::finishFile(const DownloadRef& d) {
    std::vector<uint8_t> body;
    std::ifstream in(d->url(), std::ios::binary);
    if (!in) {
        finish(*d, body, "cannot read " + d->url());
        return;
    }
    body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (body.size() > limits.maxBytes) {
        body.clear();
        finish(*d, body, "file larger than " + std::to_string(limits.maxBytes) + " bytes refused");
        return;
    }
    d->status_ = 200;
    finish(*d, body, {});
}

void Downloads::finish(Download& d, std::vector<uint8_t>& body, std::string error) {
    d.bytes_ = body.size();
    if (error.empty()) {
        auto tex = std::make_shared<Texture>();
        if (decodePicture(body.data(), body.size(), *tex, error, limits.maxPixels)) {
            // Named after the file the address ends in, without its query.
            std::string name = d.url().substr(0, d.url().find_first_of("?#"));
            name = name.substr(name.find_last_of('/') + 1);
            tex->name = name;
            d.texture_ = std::move(tex);
        }
    }
    std::vector<uint8_t>().swap(body);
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
