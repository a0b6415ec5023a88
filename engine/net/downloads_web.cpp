// The browser build's picture downloads (the desktop's, downloads.cpp, go through libcurl and
// decode WebP, neither of which the browser build has yet): every download, of an address or a
// packaged file, ends in the next poll with a clear error, as a failed download ends natively:
// a "download" trace event and a log line, and the image keeps its picture. Compiled for the
// browser only.
#ifdef __EMSCRIPTEN__
#include <utility>

#include "engine/core/trace.h"
#include "engine/net/downloads.h"
#include "engine/scene/engine.h"

namespace engine {

struct Downloads::Transfer {
    DownloadRef download;
};

Downloads::Downloads(Engine& engine) : engine_(engine) {}

Downloads::~Downloads() = default;

size_t Downloads::inFlight() const {
    return pendingFiles_.size();
}

bool Downloads::insideRawFolder(const std::string&) const {
    return false;
}

DownloadRef Downloads::get(std::string url) {
    auto d = std::make_shared<Download>(std::move(url));
    pendingFiles_.push_back(d);  // ends in the next poll, never inside get
    return d;
}

void Downloads::poll() {
    std::vector<DownloadRef> ending = std::exchange(pendingFiles_, {});
    for (const DownloadRef& d : ending)
        finishFile(d);
}

void Downloads::finishFile(const DownloadRef& d) {
    Transfer t{d};
    finish(t, "picture downloads are not in the browser build");
}

void Downloads::decode(Download&, const std::vector<uint8_t>&) {}

void Downloads::finish(Transfer& t, std::string error) {
    Download& d = *t.download;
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
#endif
