#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/worker.h"
#include "engine/render/picture_decode.h"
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
    // A longer address is refused (browsers and servers give up near here too).
    size_t maxAddressBytes = 8192;
    // Transfers at once; the rest wait their turn in the order asked.
    size_t maxTransfers = 4;
    // The body bytes all transfers together hand over in one poll, counted as they are kept
    // (after any gzip or deflate of the transfer is undone): a small compressed body can
    // inflate a thousand times over.
    size_t maxBytesPerPoll = 256u << 10;
    // Natively: the certificate bundle https transfers check servers against (empty: the
    // system's). It is read once and kept for every transfer.
    std::string caBundle;
};

// The address as a browser sends it: the spaces around it and any tab or line break in it
// dropped, the fragment cut, and every byte outside the URL grammar after the host (a space,
// a quote, <, >, `, {, }, controls and non-ASCII bytes) percent-encoded. What is already
// encoded stays as it is.
std::string encodeAddress(std::string_view url);

// One download, shared between the engine (which fills it in between frames) and whoever
// waits for it (a frame-spanning routine). Main thread only.
class Download {
  public:
    explicit Download(std::string url, PictureCap cap = {}) : url_(std::move(url)), cap_(cap) {}
    const std::string& url() const { return url_; }
    bool done() const { return done_; }
    // Finished with a picture: `texture()` holds it.
    bool ok() const { return done_ && error_.empty(); }
    int status() const { return status_; }  // HTTP status, 0 when none was received
    size_t bytes() const { return bytes_; }
    const std::string& error() const { return error_; }
    const TextureRef& texture() const { return texture_; }
    // The largest picture this download gives (a larger one scales down or is refused).
    const PictureCap& cap() const { return cap_; }

  private:
    friend class Downloads;
    std::string url_;
    PictureCap cap_;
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
// the network. At most `limits.maxTransfers` run at once, the rest queued. A finished body is
// decoded (PNG, JPEG or WebP) into a texture no larger than the download's cap, by the
// engine's worker (its thread natively, the page's Web Worker in the browser), and at most one
// decoded picture is put in place a poll. Only http and https addresses go out; "raw/NAME" (or
// a path inside the packaged raw-file folder) is read from the files the game ships, and is
// traced by that name. Every download that ends writes a "download" trace event, and a failure
// writes a log line; a failed download leaves its texture empty. What both builds share is in
// downloads_shared.cpp.
class Downloads {
  public:
    explicit Downloads(Engine& engine);
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    // Starts a download whose picture is kept within `cap`; it makes progress in poll().
    // Never blocks.
    DownloadRef get(std::string url, PictureCap cap = {});
    // Gives a download up wherever it is (queued, in transfer, being decoded): it ends at once
    // as cancelled, traced and logged, without a picture. Nothing for one that has ended.
    void cancel(const DownloadRef& d);
    // Moves every transfer on as far as it can without waiting, and finishes those that have
    // ended. Called by the engine once per frame.
    void poll();
    size_t inFlight() const;
    // The body bytes the last poll copied, all transfers together (for tests and benchmarks).
    size_t copiedLastPoll() const { return copiedLastPoll_; }

    DownloadLimits limits;
    // The packaged raw-file folder (absolute), or empty when the build has none: "raw" beside
    // the program natively, "/raw" in the page's packaged data.
    std::string rawFilesPath;

  private:
    struct Transfer;  // one network transfer in flight, the transport's own
    struct Decode {
        DownloadRef download;
        std::shared_ptr<std::vector<uint8_t>> output;
        Worker::JobRef job;
    };
    // Shared by both builds (downloads_shared.cpp).
    // A body that came whole: decoded by the worker; an error ends the download at once.
    void finish(const DownloadRef& d, std::vector<uint8_t>& body, std::string error);
    void end(Download& d, std::string error);
    void finishFile(const DownloadRef& d);
    void putDecodedInPlace();
    void startQueued();
    // The file of the packaged raw-file folder a "raw/NAME" address or a path names, or empty
    // when it names none.
    std::string rawFile(const std::string& url) const;
    // The transport: starts a transfer of an http or https address (`address`, encoded); moves
    // those in flight on, finishing those that have ended; drops one.
    void startTransfer(const DownloadRef& d, const std::string& address);
    void pollTransfers();
    void dropTransfer(const DownloadRef& d);

    Engine& engine_;
    void* multi_ = nullptr;  // natively CURLM*, made at the first network download
    void* share_ = nullptr;  // natively CURLSH*: TLS sessions kept for every transfer
    std::vector<std::unique_ptr<Transfer>> transfers_;
    std::vector<DownloadRef> queued_;
    std::vector<DownloadRef> pendingFiles_;
    std::vector<Decode> decodes_;
    size_t pollBudget_ = 0;  // body bytes the poll under way may still copy
    size_t copiedLastPoll_ = 0;
};

// A sprite covering the whole texture with its pivot at the centre.
SpriteRef spriteFromTexture(const TextureRef& texture, std::string name = {});

}  // namespace engine
