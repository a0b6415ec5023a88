#pragma once
#include <memory>
#include <string>

namespace platform {

// The simulated ad network's picture server for the desktop host: a small HTTP server on the
// loopback address, on a port the system picks, serving the pictures of the native ad that
// the host describes to the game (a JPEG main picture, a WebP logo, a PNG icon, all drawn by
// code). It runs on a thread of its own, as a real network would run beside the game.
class AdPictureServer {
  public:
    AdPictureServer();
    ~AdPictureServer();
    AdPictureServer(const AdPictureServer&) = delete;
    AdPictureServer& operator=(const AdPictureServer&) = delete;

    // False when no port could be bound (the host then describes an ad without pictures).
    bool running() const;
    int port() const;
    // "http://127.0.0.1:PORT"
    std::string base() const;
    // The description of the native ad, as an ad network's SDK hands it to the host: the main
    // picture's address carries the network's ".short.webp" thumbnail suffix; its words (the
    // key's and the title) are Chinese for a phone in Chinese, English otherwise.
    std::string nativeDescription(bool chinese) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The pictures the server gives out, encoded: main (JPEG), logo (WebP), icon (PNG).
std::string adMainPictureJpeg();
std::string adLogoWebp();
std::string adIconPng();

}  // namespace platform
