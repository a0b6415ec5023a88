#pragma once
// A loopback HTTP server for download tests, the game-binary runs and the benchmark: good
// pictures and every kind of bad answer an ad network's address may give.
#include <httplib.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/ad_picture_server.h"
#include "tests/support/picture_encode.h"

namespace picture_server {

class PictureServer {
  public:
    // Paths:
    //   /pic.png /pic.jpg /pic.webp   pictures (PNG 256x256, JPEG 800x450, WebP 120x56)
    //   /text                         an HTML page, not a picture
    //   /gone                         404 with an HTML page, as most servers answer
    //   /hop/N                        N redirects, then /pic.png
    //   /loop                         redirects to itself for ever
    //   /toftp                        redirects to an ftp address
    //   /big                          40 MB with its length declared
    //   /bigstream                    40 MB, length not declared (chunked)
    //   /drip                         a PNG signature, then one byte a second
    //   /slow?ms=N                    /pic.png after N milliseconds (maxConcurrentSlow(): the
    //                                 most of them answered at once)
    //   /huge.png                     a 1-bit PNG of 4096x4096 pixels (a few kilobytes)
    //   /huge.jpg                     a JPEG of 4000x4000 pixels
    //   /gzip                         100 KB of gzip that inflate to 100 MB (a PNG signature
    //                                 first), sent as Content-Encoding: gzip
    //   /with space.png               /pic.png, at an address with a space in it
    //   anything else                 404
    PictureServer() {
        png_ = platform::adIconPng();
        jpeg_ = platform::adMainPictureJpeg();
        webp_ = platform::adLogoWebp();
        auto picture = [](const std::string& body, const char* type) {
            return [&body, type](const httplib::Request&, httplib::Response& r) {
                r.set_content(body, type);
            };
        };
        s_.Get("/pic.png", picture(png_, "image/png"));
        s_.Get("/pic.jpg", picture(jpeg_, "image/jpeg"));
        s_.Get("/pic.webp", picture(webp_, "image/webp"));
        s_.Get("/gone", [](const httplib::Request&, httplib::Response& r) {
            r.status = 404;
            r.set_content("<html><body><h1>Not Found</h1></body></html>", "text/html");
        });
        s_.Get("/text", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("<html><body>no picture here, sorry</body></html>", "text/html");
        });
        s_.Get(R"(/hop/(\d+))", [](const httplib::Request& q, httplib::Response& r) {
            int n = std::stoi(q.matches[1]);
            r.set_redirect(n <= 1 ? "/pic.png" : "/hop/" + std::to_string(n - 1));
        });
        s_.Get("/loop",
               [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/loop"); });
        s_.Get("/toftp", [this](const httplib::Request&, httplib::Response& r) {
            r.set_redirect("ftp://127.0.0.1:" + std::to_string(port_) + "/pic.png");
        });
        s_.Get("/big", [](const httplib::Request&, httplib::Response& r) {
            std::string body(40u << 20, 'x');
            body.replace(0, 8, "\x89PNG\r\n\x1a\n");
            r.set_content(body, "image/png");
        });
        s_.Get("/bigstream", [this](const httplib::Request&, httplib::Response& r) {
            r.set_chunked_content_provider("image/png",
                                           [this](size_t offset, httplib::DataSink& sink) {
                                               static const std::string chunk = [] {
                                                   std::string c(1u << 16, 'x');
                                                   c.replace(0, 8, "\x89PNG\r\n\x1a\n");
                                                   return c;
                                               }();
                                               if (stopping_ || offset >= (40u << 20)) {
                                                   sink.done();
                                                   return true;
                                               }
                                               return sink.write(chunk.data(), chunk.size());
                                           });
        });
        s_.Get("/drip", [this](const httplib::Request&, httplib::Response& r) {
            r.set_chunked_content_provider(
                "image/png", [this](size_t offset, httplib::DataSink& sink) {
                    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
                    if (offset == 0) return sink.write(kSignature, 8);
                    for (int i = 0; i < 10 && !stopping_; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    if (stopping_) return false;
                    return sink.write("x", 1);
                });
        });
        s_.Get("/slow", [this](const httplib::Request& q, httplib::Response& r) {
            const int now = ++slowNow_;
            for (int seen = maxSlow_; now > seen && !maxSlow_.compare_exchange_weak(seen, now);)
                ;
            int ms = q.has_param("ms") ? std::stoi(q.get_param_value("ms")) : 100;
            for (int waited = 0; waited < ms && !stopping_; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            --slowNow_;
            r.set_content(png_, "image/png");
        });
        s_.Get("/huge.png", [](const httplib::Request&, httplib::Response& r) {
            static const std::string body = picture_encode::png(4096, 4096, true);
            r.set_content(body, "image/png");
        });
        s_.Get("/huge.jpg", [](const httplib::Request&, httplib::Response& r) {
            static const std::string body = picture_encode::jpeg(4000, 4000, false, 95);
            r.set_content(body, "image/jpeg");
        });
        s_.Get("/gzip", [](const httplib::Request&, httplib::Response& r) {
            static const std::string body = gzipBomb(100u << 20);
            r.set_header("Content-Encoding", "gzip");
            r.set_content(body, "image/png");
        });
        s_.Get("/with space.png", picture(png_, "image/png"));
        s_.new_task_queue = [] { return new httplib::ThreadPool(16); };
        // One request a connection: a kept-alive connection would hold the shutdown up.
        s_.set_keep_alive_max_count(1);
        port_ = s_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { s_.listen_after_bind(); });
    }
    ~PictureServer() {
        stopping_ = true;
        // stop() does nothing before the server listens: wait for the thread to get there.
        for (int i = 0; i < 2000 && !s_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        s_.stop();
        thread_.join();
    }
    PictureServer(const PictureServer&) = delete;
    PictureServer& operator=(const PictureServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    const std::string& png() const { return png_; }
    int maxConcurrentSlow() const { return maxSlow_; }

    // `size` bytes (a PNG signature, then zeros) gzip-compressed.
    static std::string gzipBomb(size_t size) {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
        std::string out;
        std::vector<unsigned char> in(1u << 20, 0), buf(1u << 16);
        std::memcpy(in.data(), "\x89PNG\r\n\x1a\n", 8);
        for (size_t done = 0; done < size;) {
            const size_t n = std::min(in.size(), size - done);
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(n);
            done += n;
            const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
            do {
                z.next_out = buf.data();
                z.avail_out = static_cast<uInt>(buf.size());
                deflate(&z, flush);
                out.append(reinterpret_cast<char*>(buf.data()), buf.size() - z.avail_out);
            } while (z.avail_out == 0);
            in[0] = 0;  // the signature only once
            std::fill(in.begin(), in.begin() + 8, 0);
        }
        deflateEnd(&z);
        return out;
    }

  private:
    httplib::Server s_;
    std::thread thread_;
    int port_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<int> slowNow_{0}, maxSlow_{0};
    std::string png_, jpeg_, webp_;
};

}  // namespace picture_server
