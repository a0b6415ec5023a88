/*
 * Answers GET requests from a fixed list of files in one folder. PageFiles::open() reads the list
 * once, and answer() turns a path and two request headers into a status, a file and its caching
 * headers without touching the network. PageServer::bind() wires that answer into an httplib
 * handler and takes the port; serve() then blocks until stop(). A name must be on the list and
 * resolve to a regular file directly in the folder before it is sent.
 */
#include "platform/web/server/page_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <utility>

namespace platform::web {

namespace fs = std::filesystem;

namespace {

constexpr const char* kList = "page_files.txt";
constexpr size_t kMostNames = 4096;
constexpr size_t kLongestName = 200;

std::string lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A blank line becomes an empty string, which plainName() then refuses.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// A plain file name of the page's folder: no folders, no dot files, printable ASCII.
bool plainName(const std::string& n) {
    if (n.empty() || n.size() > kLongestName || n[0] == '.') return false;
    return std::all_of(n.begin(), n.end(), [](unsigned char c) {
        return c > 32 && c < 127 && c != '/' && c != '\\' && c != '%';
    });
}

}  // namespace

std::optional<PageFiles> PageFiles::open(const fs::path& root, std::string* error) {
    std::error_code ec;
    PageFiles files;
    // The root is stored in canonical form because inside() compares it with the parent of a
    // canonical path; a relative root or one through a link would otherwise match nothing.
    files.root_ = fs::canonical(root, ec);
    if (ec) {
        if (error) *error = "no folder " + root.string();
        return std::nullopt;
    }
    std::ifstream in(files.root_ / kList);
    if (!in) {
        if (error) *error = root.string() + " holds no " + kList + ": is the page built there?";
        return std::nullopt;
    }
    std::string line;
    // Lines that are not plain names are skipped without an error, and reading ends once 4096
    // names are held.
    while (std::getline(in, line) && files.names_.size() < kMostNames) {
        line = trim(line);
        if (plainName(line)) files.names_.push_back(line);
    }
    // "/" is answered with index.html, so a list without it is refused at the start.
    if (std::find(files.names_.begin(), files.names_.end(), "index.html") == files.names_.end()) {
        if (error) *error = root.string() + "/" + kList + " does not list index.html";
        return std::nullopt;
    }
    return files;
}

std::string PageFiles::contentType(const std::string& name) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".webmanifest", "application/manifest+json"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
    };
    std::string n = lower(name);
    for (const auto& [ext, type] : kTypes) {
        std::string e = ext;
        // The name must be longer than the extension, so a file called just ".js" gets the
        // fallback type.
        if (n.size() > e.size() && n.compare(n.size() - e.size(), e.size(), e) == 0) return type;
    }
    return "application/octet-stream";
}

// Tells whether an Accept-Encoding header allows `coding`, which must be given in lower case. An
// explicit refusal wins over the wildcard: with "gzip;q=0, *" the answer is false for gzip and
// true for br.
bool PageFiles::accepts(const std::string& acceptEncoding, const std::string& coding) {
    bool star = false, named = false, refused = false;
    size_t pos = 0;
    const std::string header = lower(acceptEncoding);
    while (pos <= header.size()) {
        size_t comma = header.find(',', pos);
        std::string item =
            header.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        // At the last item `pos` goes one past the header's size, which ends the loop.
        pos = comma == std::string::npos ? header.size() + 1 : comma + 1;
        std::string name = trim(item.substr(0, item.find(';')));
        bool zero = false;
        if (size_t q = item.find(";"); q != std::string::npos) {
            std::string param = trim(item.substr(q + 1));
            if (param.rfind("q=", 0) == 0) {
                std::string v = trim(param.substr(2));
                // Only zeros and dots mean a weight of zero: "0" and "0.000" refuse, "0.5" does
                // not. Other weights are not ranked; answer() has its own order of preference.
                zero = !v.empty() &&
                       std::all_of(v.begin(), v.end(), [](char c) { return c == '0' || c == '.'; });
            }
        }
        if (name == coding) (zero ? refused : named) = true;
        if (name == "*" && !zero) star = true;
    }
    return !refused && (named || star);
}

std::optional<fs::path> PageFiles::inside(const std::string& name) const {
    std::error_code ec;
    // canonical() fails for a file that does not exist, so a missing file and a missing packed
    // variant both end here as nullopt.
    fs::path p = fs::canonical(root_ / name, ec);
    if (ec || !fs::is_regular_file(p, ec)) return std::nullopt;
    // A symbolic link that leads out of the folder is not the page's.
    if (p.parent_path() != root_) return std::nullopt;
    return p;
}

PageAnswer PageFiles::answer(const std::string& path, const std::string& acceptEncoding,
                             const std::string& ifNoneMatch) const {
    PageAnswer a;
    if (path.empty() || path[0] != '/') return a;
    std::string name = path == "/" ? "index.html" : path.substr(1);
    if (!plainName(name) || std::find(names_.begin(), names_.end(), name) == names_.end()) return a;
    std::optional<fs::path> file = inside(name);
    if (!file) return a;
    // The type comes from the requested name, before `file` may be swapped for a packed variant:
    // app.js.br still goes out as JavaScript.
    a.contentType = contentType(name);
    // Brotli is tried before gzip. A coding the client accepts but that has no packed file beside
    // the original is passed over, and the plain file remains the last resort. The packed files
    // need not be listed themselves.
    for (const char* coding : {"br", "gzip"}) {
        if (!accepts(acceptEncoding, coding)) continue;
        std::string suffix = std::string(".") + (coding[0] == 'b' ? "br" : "gz");
        if (auto packed = inside(name + suffix)) {
            file = packed;
            a.contentEncoding = coding;
            break;
        }
    }
    std::error_code ec;
    auto size = fs::file_size(*file, ec);
    auto time =
        static_cast<unsigned long long>(fs::last_write_time(*file, ec).time_since_epoch().count());
    // Size 1200 and time 77 give "1200-77", quotes included, or "1200-77-br" for the Brotli file,
    // so that the variants of one page file do not share a tag.
    a.etag = "\"" + std::to_string(size) + "-" + std::to_string(time) +
             (a.contentEncoding.empty() ? "" : "-" + a.contentEncoding) + "\"";
    // Every file is checked again at each visit (a 304 when unchanged): a new build replaces
    // the old one at once, service worker included.
    a.cacheControl = "no-cache";
    // A substring search also finds the tag in a list of several or behind a W/ prefix. The 304
    // carries no file.
    if (!ifNoneMatch.empty() && ifNoneMatch.find(a.etag) != std::string::npos) {
        a.status = 304;
        return a;
    }
    a.status = 200;
    a.file = *file;
    return a;
}

struct PageServer::Impl {
    httplib::Server http;
    std::optional<PageFiles> files;
};

PageServer::PageServer() : impl_(std::make_unique<Impl>()) {}
PageServer::~PageServer() {
    stop();
}

bool PageServer::bind(const PageServerOptions& options, std::string* error) {
    impl_->files = PageFiles::open(options.root, error);
    if (!impl_->files) return false;
    httplib::Server& http = impl_->http;
    // Outside input: small requests, answered or dropped within seconds.
    http.set_payload_max_length(64 * 1024);
    http.set_read_timeout(5, 0);
    http.set_write_timeout(30, 0);
    http.set_keep_alive_max_count(100);
    // The handler keeps a bare pointer into Impl, which lives on the heap beside the http server
    // that holds the handler.
    const PageFiles* files = &*impl_->files;
    auto get = [files](const httplib::Request& req, httplib::Response& res) {
        PageAnswer a = files->answer(req.path, req.get_header_value("Accept-Encoding"),
                                     req.get_header_value("If-None-Match"));
        // The files go out as they are on disk (compressed at build time, or not at all):
        // the library would compress text again on the fly for a request that accepts it.
        // The request is the server's own, not const; its encodings are no longer needed.
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        res.status = a.status;
        // Sent with the 404 and 304 as well: the answer depends on Accept-Encoding, and a shared
        // cache must not give a Brotli body to a client that cannot read it.
        res.set_header("Vary", "Accept-Encoding");
        res.set_header("X-Content-Type-Options", "nosniff");
        if (a.status == 404) {
            res.set_content("not found\n", "text/plain; charset=utf-8");
            return;
        }
        res.set_header("Cache-Control", a.cacheControl);
        res.set_header("ETag", a.etag);
        if (!a.contentEncoding.empty()) res.set_header("Content-Encoding", a.contentEncoding);
        // A 304 ends here, with its ETag and Cache-Control set but no body.
        if (a.status != 200) return;
        std::ifstream in(a.file, std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Catches a file that could not be opened although answer() had just found it; its empty
        // body would otherwise go out as a 200.
        if (!in && !in.eof()) {
            res.status = 500;
            res.set_content("cannot read\n", "text/plain; charset=utf-8");
            return;
        }
        res.set_content(std::move(body), a.contentType.c_str());
    };
    // Every GET path reaches the one handler, so answer() alone decides what exists.
    http.Get(".*", get);
    if (options.port == 0) {
        port_ = http.bind_to_any_port(options.host);
    } else {
        // Success is turned into the port number and failure into -1, so one test below serves
        // both ways of binding.
        port_ = http.bind_to_port(options.host, options.port) ? options.port : -1;
    }
    if (port_ <= 0) {
        if (error) *error = "cannot listen on " + options.host + ":" + std::to_string(options.port);
        return false;
    }
    return true;
}

// Needs a successful bind() first, and returns only when listening ends.
void PageServer::serve() {
    impl_->http.listen_after_bind();
}

void PageServer::stop() {
    // Does nothing unless the server is listening, so the destructor may call it after a failed
    // bind or an earlier stop.
    if (impl_->http.is_running()) impl_->http.stop();
}

}  // namespace platform::web
