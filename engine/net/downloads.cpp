// The native transport of the picture downloads: libcurl's multi interface, moved on without
// waiting once a frame. What happens when a download ends is downloads_shared.cpp's.
//
// libcurl is opened when the first transfer starts, not linked: with what it brings (TLS, SSH,
// LDAP, Kerberos) it is about forty libraries, a few milliseconds and megabytes of every start,
// and most runs download nothing.
#include "engine/net/downloads.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <type_traits>

#include "engine/render/picture_decode.h"

namespace engine {

namespace {

// What the transfers call of libcurl.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_pause) easy_pause = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_share_init) share_init = nullptr;
    decltype(&::curl_share_cleanup) share_cleanup = nullptr;
    decltype(&::curl_share_setopt) share_setopt = nullptr;
    std::string error;  // why it cannot be used; empty when it can
};

// libcurl, opened (and initialised) once, by the first transfer; kept to the process's end.
const CurlLibrary& curl() {
    static const CurlLibrary lib = [] {
        CurlLibrary c;
        void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            c.error = std::string("cannot load libcurl: ") + (why ? why : "unknown reason");
            return c;
        }
        bool missing = false;
        auto find = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
            if (!fn && !missing) {
                missing = true;
                c.error = std::string("libcurl has no ") + name;
            }
        };
        find(c.global_init, "curl_global_init");
        find(c.easy_init, "curl_easy_init");
        find(c.easy_cleanup, "curl_easy_cleanup");
        find(c.easy_setopt, "curl_easy_setopt");
        find(c.easy_getinfo, "curl_easy_getinfo");
        find(c.easy_pause, "curl_easy_pause");
        find(c.easy_strerror, "curl_easy_strerror");
        find(c.multi_init, "curl_multi_init");
        find(c.multi_cleanup, "curl_multi_cleanup");
        find(c.multi_add_handle, "curl_multi_add_handle");
        find(c.multi_remove_handle, "curl_multi_remove_handle");
        find(c.multi_perform, "curl_multi_perform");
        find(c.multi_info_read, "curl_multi_info_read");
        find(c.share_init, "curl_share_init");
        find(c.share_cleanup, "curl_share_cleanup");
        find(c.share_setopt, "curl_share_setopt");
        if (!missing && c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            c.error = "libcurl could not initialise";
        return c;
    }();
    return lib;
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
            curl().easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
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
        if (multi_) curl().multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
        curl().easy_cleanup(t->easy);
    }
    transfers_.clear();
    if (multi_) curl().multi_cleanup(static_cast<CURLM*>(multi_));
    if (share_) curl().share_cleanup(static_cast<CURLSH*>(share_));
}

void Downloads::dropTransfer(const DownloadRef& d) {
    auto it = std::find_if(transfers_.begin(), transfers_.end(),
                           [&](const auto& t) { return t->download == d; });
    if (it == transfers_.end()) return;
    if (multi_) curl().multi_remove_handle(static_cast<CURLM*>(multi_), (*it)->easy);
    curl().easy_cleanup((*it)->easy);
    transfers_.erase(it);
}

void Downloads::startTransfer(const DownloadRef& d, const std::string& address) {
    if (const std::string& why = curl().error; !why.empty()) {
        std::vector<uint8_t> none;
        finish(d, none, "the HTTP client could not start: " + why);
        return;
    }
    if (!multi_) {
        multi_ = curl().multi_init();
        // TLS sessions kept across transfers, so that a second picture from a server resumes
        // its session instead of a full handshake.
        if (CURLSH* share = curl().share_init()) {
            curl().share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
            curl().share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            share_ = share;
        }
    }
    CURL* easy = curl().easy_init();
    auto t = std::make_unique<Transfer>();
    t->download = d;
    t->maxBytes = limits.maxBytes;
    t->budget = &pollBudget_;
    t->copied = &copiedLastPoll_;
    if (!multi_ || !easy) {
        if (easy) curl().easy_cleanup(easy);
        finish(d, t->body, "the HTTP client could not start");
        return;
    }
    t->easy = easy;
    curl().easy_setopt(easy, CURLOPT_URL, address.c_str());
    if (share_) curl().easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(share_));
    // The certificate bundle, one file, read once: the multi handle keeps what it parsed for
    // every later transfer (a folder of certificates would be looked up at each handshake
    // and is never kept, so none is used).
    curl().easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    if (!limits.caBundle.empty()) {
        curl().easy_setopt(easy, CURLOPT_CAINFO, limits.caBundle.c_str());
    } else {
        static const std::string systemBundle = [] {
            const char* path = nullptr;
            CURL* probe = curl().easy_init();
            std::string out;
            if (probe && curl().easy_getinfo(probe, CURLINFO_CAINFO, &path) == CURLE_OK && path)
                out = path;
            if (probe) curl().easy_cleanup(probe);
            if (out.empty()) out = "/etc/ssl/certs/ca-certificates.crt";
            return out;
        }();
        curl().easy_setopt(easy, CURLOPT_CAINFO, systemBundle.c_str());
    }
    curl().easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 24L * 3600L);
    curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl().easy_setopt(easy, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl().easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
    curl().easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    // A declared length over the cap is refused before the body comes.
    curl().easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // What one frame copies is bounded twice: curl reads up to a hundred buffers per transfer
    // in one poll (a 4 KB buffer: 400 KB), and each transfer is held to `maxBytesPerSecond`
    // (2 MB/s: 35 KB a frame at 60 Hz; an ad picture of 300 KB still comes in a sixth of a
    // second).
    curl().easy_setopt(easy, CURLOPT_BUFFERSIZE, 4096L);
    curl().easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE,
                       static_cast<curl_off_t>(limits.maxBytesPerSecond));
    curl().easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl().easy_setopt(easy, CURLOPT_USERAGENT, "slimetoys");
    curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onData);
    curl().easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl().easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    if (curl().multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
        curl().easy_cleanup(easy);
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
        curl().easy_pause(t.easy, CURLPAUSE_CONT);
    }
    int running = 0;
    curl().multi_perform(multi, &running);  // non-blocking: does what the sockets allow now
    int left = 0;
    while (CURLMsg* m = curl().multi_info_read(multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        CURL* easy = m->easy_handle;
        CURLcode code = m->data.result;
        Transfer* t = nullptr;
        curl().easy_getinfo(easy, CURLINFO_PRIVATE, &t);
        auto it = std::find_if(transfers_.begin(), transfers_.end(),
                               [&](const auto& p) { return p.get() == t; });
        if (it == transfers_.end()) continue;
        std::unique_ptr<Transfer> done = std::move(*it);
        transfers_.erase(it);
        long status = 0;
        curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        done->download->status_ = static_cast<int>(status);
        curl().multi_remove_handle(multi, easy);
        curl().easy_cleanup(easy);
        done->easy = nullptr;
        std::string error;
        if (!done->refused.empty())
            error = done->refused;
        else if (code == CURLE_FILESIZE_EXCEEDED)
            error = "body larger than " + std::to_string(limits.maxBytes) + " bytes refused";
        else if (code == CURLE_TOO_MANY_REDIRECTS)
            error = "more than " + std::to_string(limits.maxRedirects) + " redirects";
        else if (code != CURLE_OK)
            error = curl().easy_strerror(code);
        else if (status < 200 || status >= 300)
            error = "HTTP status " + std::to_string(status);
        finish(done->download, done->body, std::move(error));
    }
}

}  // namespace engine
