/*
 * Draws three pictures in memory, encodes each in its own format and serves them over HTTP from a
 * background thread. Shapes are painted back to front, since each blend mixes with the pixels
 * already there. The server's constructor encodes everything before it binds a port and starts the
 * thread, so requests only read finished bytes. The ad's description is built from the bound port,
 * and the destructor stops the server before it joins the thread.
 */
#include "platform/host/ad_picture_server.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include <httplib.h>
#include <webp/encode.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace platform {

namespace {

// RGBA8, rows from the top.
struct Canvas {
    int w, h;
    // Starts as zeros, fully transparent, so the corners that no shape covers stay see-through in
    // the WebP and PNG pictures.
    std::vector<uint8_t> px;
    Canvas(int width, int height)
        : w(width), h(height), px(static_cast<size_t>(width * height * 4), 0) {}
    // Pixels outside the canvas are dropped here, so shapes may overhang its edges. Colours run
    // from 0 to 1 and move toward the target by a: 100 with s = 1 and a = 0.5 becomes 177.5,
    // rounded to 178.
    void blend(int x, int y, float r, float g, float b, float a) {
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0.0f) return;
        uint8_t* p = &px[static_cast<size_t>((y * w + x) * 4)];
        auto mix = [a](uint8_t d, float s) {
            return static_cast<uint8_t>(std::lround(d + (s * 255.0f - d) * std::min(a, 1.0f)));
        };
        p[0] = mix(p[0], r);
        p[1] = mix(p[1], g);
        p[2] = mix(p[2], b);
        // Alpha keeps the larger of old and new and does not add up: the logo's 0.85 plate stores
        // 217, and a half-covered disc edge over it (128) leaves 217.
        p[3] = static_cast<uint8_t>(std::max<int>(p[3], std::lround(std::min(a, 1.0f) * 255.0f)));
    }
    // A soft-edged disc.
    void disc(float cx, float cy, float rad, float r, float g, float b, float a) {
        for (int y = static_cast<int>(cy - rad - 2); y <= static_cast<int>(cy + rad + 2); ++y)
            for (int x = static_cast<int>(cx - rad - 2); x <= static_cast<int>(cx + rad + 2); ++x) {
                // Distance is measured from the pixel's centre. With radius 16, a centre within
                // 15.5 gets the full a, one at 16 gets half, and one at 16.5 or beyond gets
                // nothing.
                float d = std::hypot(static_cast<float>(x) + 0.5f - cx,
                                     static_cast<float>(y) + 0.5f - cy);
                blend(x, y, r, g, b, a * std::clamp(rad - d + 0.5f, 0.0f, 1.0f));
            }
    }
    // A soft-edged rounded rectangle.
    void box(float x0, float y0, float x1, float y1, float rad, float r, float g, float b,
             float a) {
        for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
            for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) {
                float px0 = static_cast<float>(x) + 0.5f, py0 = static_cast<float>(y) + 0.5f;
                // qx and qy tell how far the centre lies outside the rectangle inset by rad. For
                // the logo's plate (120 by 56, radius 14), pixel (0, 28) has d = 13.5 and is fully
                // covered, while pixel (0, 0) has d of about 19.1 and stays blank.
                float qx = std::max(std::max(x0 + rad - px0, px0 - (x1 - rad)), 0.0f);
                float qy = std::max(std::max(y0 + rad - py0, py0 - (y1 - rad)), 0.0f);
                float d = std::hypot(qx, qy);
                blend(x, y, r, g, b, a * std::clamp(rad - d + 0.5f, 0.0f, 1.0f));
            }
    }
};

// The advertised game: a bubble-tea shop, warm gradient, tapioca pearls and a cup.
Canvas mainPicture() {
    Canvas c(800, 450);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            float t = (static_cast<float>(x) / c.w + static_cast<float>(y) / c.h) * 0.5f;
            c.blend(x, y, 1.0f, 0.62f - 0.25f * t, 0.32f + 0.35f * t, 1.0f);
        }
    // The fixed steps wrap round the canvas, so the discs come out the same on each run: i = 6
    // gives x = 825 - 800 = 25.
    for (int i = 0; i < 26; ++i) {
        float fx = std::fmod(i * 137.5f, 800.0f), fy = std::fmod(i * 89.3f + 40.0f, 450.0f);
        c.disc(fx, fy, 10.0f + static_cast<float>(i % 5) * 6.0f, 1.0f, 1.0f, 1.0f, 0.25f);
    }
    // The cup: a pale body with a lid, a straw and dark pearls at the foot.
    c.box(300, 120, 500, 400, 30, 0.98f, 0.93f, 0.84f, 1.0f);
    c.box(285, 100, 515, 140, 18, 0.96f, 0.42f, 0.58f, 1.0f);
    c.box(420, 20, 440, 110, 8, 0.25f, 0.55f, 0.95f, 1.0f);
    for (int i = 0; i < 9; ++i)
        c.disc(325.0f + static_cast<float>(i % 5) * 38.0f,
               365.0f - static_cast<float>(i / 5) * 34.0f, 16.0f, 0.22f, 0.12f, 0.08f, 1.0f);
    // A "play" card on the left.
    c.box(60, 150, 250, 300, 28, 1.0f, 1.0f, 1.0f, 0.9f);
    for (int y = 185; y < 265; ++y)
        for (int x = 130; x < 200; ++x)
            if (std::abs(y - 225) * 7 < (x - 130) * 8 / 2 * 2 && x - 130 < 70 - std::abs(y - 225))
                c.blend(x, y, 1.0f, 0.45f, 0.35f, 1.0f);
    return c;
}

Canvas logoPicture() {
    Canvas c(120, 56);
    c.box(0, 0, 120, 56, 14, 0.13f, 0.13f, 0.16f, 0.85f);
    c.disc(28, 28, 16, 0.25f, 0.75f, 0.95f, 1.0f);
    c.disc(28, 28, 7, 1.0f, 1.0f, 1.0f, 1.0f);
    c.box(52, 20, 108, 36, 8, 1.0f, 1.0f, 1.0f, 0.95f);
    return c;
}

Canvas iconPicture() {
    Canvas c(256, 256);
    c.box(0, 0, 256, 256, 48, 0.98f, 0.55f, 0.38f, 1.0f);
    c.disc(128, 140, 70, 0.98f, 0.93f, 0.84f, 1.0f);
    c.disc(108, 160, 14, 0.22f, 0.12f, 0.08f, 1.0f);
    c.disc(148, 160, 14, 0.22f, 0.12f, 0.08f, 1.0f);
    return c;
}

// Write callback for stb_image_write, with the output string as context. It appends because an
// image can arrive in several pieces.
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

std::string adMainPictureJpeg() {
    Canvas c = mainPicture();
    std::string out;
    // JPEG stores no alpha, so this picture relies on the gradient filling the whole canvas; 88 is
    // the quality.
    stbi_write_jpg_to_func(&append, &out, c.w, c.h, 4, c.px.data(), 88);
    return out;
}

std::string adLogoWebp() {
    Canvas c = logoPicture();
    uint8_t* data = nullptr;
    size_t n = WebPEncodeLosslessRGBA(c.px.data(), c.w, c.h, c.w * 4, &data);
    // The encoder allocated this buffer, so its bytes are copied out before WebPFree releases it.
    std::string out(reinterpret_cast<const char*>(data), n);
    WebPFree(data);
    return out;
}

std::string adIconPng() {
    Canvas c = iconPicture();
    std::string out;
    stbi_write_png_to_func(&append, &out, c.w, c.h, 4, c.px.data(), c.w * 4);
    return out;
}

struct AdPictureServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = -1;
};

AdPictureServer::AdPictureServer() : impl_(std::make_unique<Impl>()) {
    struct Picture {
        const char* path;
        const char* type;
        std::string body;
    };
    auto pictures = std::make_shared<std::vector<Picture>>(std::vector<Picture>{
        {"/ad/main.jpg", "image/jpeg", adMainPictureJpeg()},
        {"/ad/logo.webp", "image/webp", adLogoWebp()},
        {"/ad/icon.png", "image/png", adIconPng()},
    });
    for (const Picture& p : *pictures) {
        // Each handler also holds the shared vector, which keeps this pointer valid. The vector
        // must not grow afterwards, as its elements could move.
        const Picture* pic = &p;
        impl_->server.Get(p.path, [pictures, pic](const httplib::Request&, httplib::Response& r) {
            r.set_content(pic->body, pic->type);
        });
    }
    // Binding comes before the thread, so the port is known once the constructor returns. If it
    // fails, no thread starts and the destructor has none to join.
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) return;
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
}

AdPictureServer::~AdPictureServer() {
    // stop() does nothing before the server listens: wait for the thread to get there.
    for (int i = 0; i < 2000 && impl_->thread.joinable() && !impl_->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The join has to follow stop(), because listen_after_bind() blocks while the server runs. The
    // thread uses impl_, so it must end before impl_ is destroyed.
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

// Tells that a port was bound; the thread may not be listening yet.
bool AdPictureServer::running() const {
    return impl_->port > 0;
}

int AdPictureServer::port() const {
    return impl_->port;
}

std::string AdPictureServer::base() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

std::string AdPictureServer::nativeDescription(bool chinese) const {
    // The network delivers its ad in the phone's language.
    if (!running())
        return std::string("clickBnText,") + (chinese ? "查看" : "Open") + ";logo,;img,;icon,";
    // The img address matches the main picture's route only once its ".short.webp" ending is taken
    // off.
    return std::string("clickBnText,") + (chinese ? "立即试玩" : "Play now") + ";logo," + base() +
           "/ad/logo.webp;img," + base() + "/ad/main.jpg.short.webp;icon," + base() +
           "/ad/icon.png;title," + (chinese ? "奶茶大冲刺" : "Bubble Tea Rush");
}

}  // namespace platform
