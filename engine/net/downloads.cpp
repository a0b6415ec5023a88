// The native transport of the picture downloads: libcurl's multi interface, moved on without
// waiting once a frame. What happens when a download ends is downloads_shared.cpp's.
#include "engine/net/downloads.h"

#include <curl/curl.h>

#include <algorithm>
#include <filesystem>

#include "engine/render/picture_decode.h"

namespace engine {

namespace {

void globalInit() {
    static const bool once = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)once;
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
    // What this poll may still copy, shared by the transfers: the bytes counted are those
    // kept, after the transfer's compression is undone.
    size_t* budget = nullptr;
    size_t* copied = nullptr;  // what this poll has copied
    std::string refused;       // why the body was cut off, when it was
    bool sniffed = false;
    bool paused = false;  // held by the poll's budget; let go at the next poll

    static size_t onData(char* ptr, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (n > 0 && *t->budget < n && !t->body.empty()) {
            // This poll has copied its share: curl keeps the bytes and hands them over again
            // when the transfer goes on.
            t->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        *t->budget -= std::min(*t->budget, n);
        *t->copied += n;
        if (t->body.size() + n > t->maxBytes) {
            t->refused = "body larger than " + std::to_string(t->maxBytes) + " bytes refused";
            return 0;  // makes curl stop with a write error
        }
        if (t->body.empty() && n > 0) {
            // An error page (a 404's HTML) is no picture, but what went wrong is the status.
            long status = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
            if (status < 200 || status >= 300) {
                t->refused = "HTTP status " + std::to_string(status);
                return 0;
            }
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
    if (share_) curl_share_cleanup(static_cast<CURLSH*>(share_));
}

void Downloads::dropTransfer(const DownloadRef& d) {
    auto it = std::find_if(transfers_.begin(), transfers_.end(),
                           [&](const auto& t) { return t->download == d; });
    if (it == transfers_.end()) return;
    if (multi_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), (*it)->easy);
    curl_easy_cleanup((*it)->easy);
    transfers_.erase(it);
}

void Downloads::startTransfer(const DownloadRef& d, const std::string& address) {
    globalInit();
    if (!multi_) {
        multi_ = curl_multi_init();
        // TLS sessions kept across transfers, so that a second picture from a server resumes
        // its session instead of a full handshake.
        if (CURLSH* share = curl_share_init()) {
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            share_ = share;
        }
    }
    CURL* easy = curl_easy_init();
    auto t = std::make_unique<Transfer>();
    t->download = d;
    t->maxBytes = limits.maxBytes;
    t->budget = &pollBudget_;
    t->copied = &copiedLastPoll_;
    if (!multi_ || !easy) {
        if (easy) curl_easy_cleanup(easy);
        finish(d, t->body, "the HTTP client could not start");
        return;
    }
    t->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    if (share_) curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(share_));
    // The certificate bundle, one file, read once: the multi handle keeps what it parsed for
    // every later transfer (a folder of certificates would be looked up at each handshake
    // and is never kept, so none is used).
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    if (!limits.caBundle.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, limits.caBundle.c_str());
    } else {
        static const std::string systemBundle = [] {
            const char* path = nullptr;
            CURL* probe = curl_easy_init();
            std::string out;
            if (probe && curl_easy_getinfo(probe, CURLINFO_CAINFO, &path) == CURLE_OK && path)
                out = path;
            if (probe) curl_easy_cleanup(probe);
            if (out.empty()) out = "/etc/ssl/certs/ca-certificates.crt";
            return out;
        }();
        curl_easy_setopt(easy, CURLOPT_CAINFO, systemBundle.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 24L * 3600L);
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
        finish(d, t->body, "the HTTP client could not start");
        return;
    }
    transfers_.push_back(std::move(t));
}

void Downloads::pollTransfers() {
    if (!multi_) return;
    auto* multi = static_cast<CURLM*>(multi_);
    pollBudget_ = limits.maxBytesPerPoll;
    copiedLastPoll_ = 0;
    // Transfers held by the last poll's budget go on (which may hand bytes over at once).
    for (size_t i = 0; i < transfers_.size(); ++i) {
        Transfer& t = *transfers_[i];
        if (!t.paused) continue;
        t.paused = false;
        curl_easy_pause(t.easy, CURLPAUSE_CONT);
    }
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
        finish(done->download, done->body, std::move(error));
    }
}

}  // namespace engine
