#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::web {

// What the page's server answers one request with: a file of the page (possibly its
// precompressed copy) or an empty answer with a status.
struct PageAnswer {
    int status = 404;
    std::filesystem::path file;  // the bytes to send (empty for 304 and 404)
    std::string contentType;
    std::string contentEncoding;  // "br", "gzip" or "" (the file as built)
    std::string etag;
    std::string cacheControl;
};

// The page's files in a build folder: only the names its list (`page_files.txt`, one name a
// line, written by the build) holds, and only when they are regular files inside the folder
// (no symbolic link leads out of it). Each may have a precompressed copy beside it (NAME.br,
// NAME.gz), sent where the browser accepts that encoding. Every answer is revalidated
// (no-cache, with an ETag from the file's size and time), so a new build replaces the old at
// the next visit.
class PageFiles {
  public:
    // The list read from `root`; nullopt (with `error`) when there is none.
    static std::optional<PageFiles> open(const std::filesystem::path& root, std::string* error);

    // The answer to GET `path` (as the request line gives it, already %-decoded) with these
    // Accept-Encoding and If-None-Match headers.
    PageAnswer answer(const std::string& path, const std::string& acceptEncoding,
                      const std::string& ifNoneMatch) const;

    const std::vector<std::string>& names() const { return names_; }

    // The media type of a file name ("application/wasm" for NAME.wasm, ...).
    static std::string contentType(const std::string& name);
    // Whether Accept-Encoding allows `coding` ("br", "gzip"): listed (or "*") without q=0.
    static bool accepts(const std::string& acceptEncoding, const std::string& coding);

  private:
    std::optional<std::filesystem::path> inside(const std::string& name) const;

    std::filesystem::path root_;  // canonical
    std::vector<std::string> names_;
};

struct PageServerOptions {
    std::filesystem::path root;
    std::string host = "127.0.0.1";
    int port = 8080;  // 0: any free port
};

// The page served over HTTP (GET and HEAD) on one address until stop().
class PageServer {
  public:
    PageServer();
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // Binds the address; false (with `error`) when the folder has no page or the port is
    // taken. The port bound is port() (useful with port 0).
    bool bind(const PageServerOptions& options, std::string* error);
    int port() const { return port_; }
    // Serves until stop() (from another thread or a signal).
    void serve();
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

}  // namespace platform::web
