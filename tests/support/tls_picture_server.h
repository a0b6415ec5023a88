#pragma once
// A loopback HTTPS server for the download tests and the benchmark, with a certificate
// authority of its own made at start-up by the openssl program: the CA's certificate
// (caBundle()) is what a client must trust to reach it. Serves /pic.png and /pic.jpg.
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/host/ad_picture_server.h"

namespace picture_server {

class TlsPictureServer {
  public:
    // `dir`: where the keys and certificates are written (made if missing).
    explicit TlsPictureServer(const std::filesystem::path& dir) : dir_(dir) {
        std::filesystem::create_directories(dir_);
        const std::string d = dir_.string();
        // A CA, and a certificate for 127.0.0.1 that it signs.
        const std::string script =
            "cd '" + d + "' && printf 'subjectAltName=IP:127.0.0.1\\n' > ext.cnf && " +
            "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
            "-subj '/CN=test CA' && "
            "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr "
            "-subj '/CN=127.0.0.1' && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
            "-out server.pem -days 2 -extfile ext.cnf";
        if (std::system(("( " + script + " ) >'" + d + "/openssl.log' 2>&1").c_str()) != 0)
            throw std::runtime_error("openssl could not make the test certificates in " + d);
        server_ = std::make_unique<httplib::SSLServer>((dir_ / "server.pem").c_str(),
                                                       (dir_ / "server.key").c_str());
        png_ = platform::adIconPng();
        jpeg_ = platform::adMainPictureJpeg();
        server_->Get("/pic.png", [this](const httplib::Request&, httplib::Response& r) {
            r.set_content(png_, "image/png");
        });
        server_->Get("/pic.jpg", [this](const httplib::Request&, httplib::Response& r) {
            r.set_content(jpeg_, "image/jpeg");
        });
        server_->new_task_queue = [] { return new httplib::ThreadPool(8); };
        server_->set_keep_alive_max_count(1);
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
    }
    ~TlsPictureServer() {
        for (int i = 0; i < 2000 && !server_->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server_->stop();
        thread_.join();
    }
    TlsPictureServer(const TlsPictureServer&) = delete;
    TlsPictureServer& operator=(const TlsPictureServer&) = delete;

    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string caBundle() const { return (dir_ / "ca.pem").string(); }

  private:
    std::filesystem::path dir_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = -1;
    std::string png_, jpeg_;
};

}  // namespace picture_server
