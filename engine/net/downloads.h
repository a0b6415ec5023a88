#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

class Engine;

// What a picture download may cost the game. Addresses come from an ad network, so every
// limit is a guard against a slow, broken or hostile server, not a tuning knob. In the browser,
// the connection, the redirects and the pace are the browser's own (it follows up to 20
// redirects, to http and https only); the other limits hold there too.
struct DownloadLimits {
    long connectTimeoutMs = 10'000;
    long totalTimeoutMs = 30'000;
    // A transfer slower than this many bytes per second for `lowSpeedSeconds` is given up:
    // a server that drips a byte a second would otherwise hold the picture for the whole
    // total time-out.
    long lowSpeedBytesPerSecond = 512;
    long lowSpeedSeconds = 5;
    size_t maxBytes = 8u << 20;  // 8 MB: a larger body is refused, read no further
    // Each transfer's pace, so that the bytes one frame copies stay few (0: unlimited).
    long maxBytesPerSecond = 2l << 20;
    long maxRedirects = 5;
    int maxPixels = 4096 * 4096;  // a picture that would decode larger is refused
};

// One download, shared between the engine (which fills it in between frames) and whoever
// waits for it (a frame-spanning routine). Main thread only.
class Download {
  public:
    explicit Download(std::string url) : url_(std::move(url)) {}
    const std::string& url() const { return url_; }
    bool done() const { return done_; }
    // Finished with a picture: `texture()` holds it.
    bool ok() const { return done_ && error_.empty(); }
    int status() const { return status_; }  // HTTP status, 0 when none was received
    size_t bytes() const { return bytes_; }
    const std::string& error() const { return error_; }
    const TextureRef& texture() const { return texture_; }

  private:
    friend class Downloads;
    std::string url_;
    bool done_ = false;
    int status_ = 0;
    size_t bytes_ = 0;
    std::string error_;
    TextureRef texture_;
};
using DownloadRef = std::shared_ptr<Download>;

// The engine's picture downloads, one mechanism over two transports: HTTP(S) through libcurl's
// multi interface natively (downloads.cpp), through the browser's fetch in the page
// (downloads_web.cpp); either is driven by poll() between frames, so a frame never waits for
// the network. A finished body is decoded (PNG, JPEG or WebP) into a texture. Only http and
// https addresses go out; a path inside the packaged raw-file folder is read from its files (the
// folder the game ships its raw files in). Every download that ends writes a "download" trace
// event, and a failure writes a log line; a failed download leaves its texture empty. What both
// builds share is in downloads_shared.cpp.
class Downloads {
  public:
    explicit Downloads(Engine& engine);
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    // Starts a download; it makes progress in poll(). Never blocks.
    DownloadRef get(std::string url);
    // Moves every transfer on as far as it can without waiting, and finishes those that have
    // ended. Called by the engine once per frame.
    void poll();
    size_t inFlight() const;

    DownloadLimits limits;
    // The packaged raw-file folder (absolute), or empty when the build has none: "raw" beside
    // the program natively, "/raw" in the page's packaged data.
    std::string rawFilesPath;

  private:
    struct Transfer;  // one network transfer in flight, the transport's own
    // Shared by both builds (downloads_shared.cpp).
    void finish(Download& d, std::vector<uint8_t>& body, std::string error);
    void finishFile(const DownloadRef& d);
    bool insideRawFolder(const std::string& path) const;
    // The transport: starts a transfer of an http or https address; moves those in flight on,
    // finishing those that have ended.
    void startTransfer(const DownloadRef& d);
    void pollTransfers();

    Engine& engine_;
    void* multi_ = nullptr;  // natively CURLM*, made at the first network download
    std::vector<std::unique_ptr<Transfer>> transfers_;
    std::vector<DownloadRef> pendingFiles_;
};

// A sprite covering the whole texture with its pivot at the centre.
SpriteRef spriteFromTexture(const TextureRef& texture, std::string name = {});

}  // namespace engine
