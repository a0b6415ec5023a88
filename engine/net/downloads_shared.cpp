// What the picture downloads of both builds share: the addresses that go out and how they are
// encoded, the queue of transfers waiting their turn, the packaged raw files read from their
// folder, and the end of every download (the body handed to the worker to decode under the
// download's cap, one decoded picture put in place a poll, the "download" trace event, the
// failure's log line). The transports are downloads.cpp (libcurl) and downloads_web.cpp (the
// browser's fetch).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/worker.h"
#include "engine/net/downloads.h"
#include "engine/render/picture_decode.h"
#include "engine/scene/engine.h"

namespace engine {

namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool isWebAddress(std::string_view url) {
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

constexpr std::string_view kRawPrefix = "raw/";

}  // namespace

std::string encodeAddress(std::string_view url) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!url.empty() && blank(url.front()))
        url.remove_prefix(1);
    while (!url.empty() && blank(url.back()))
        url.remove_suffix(1);
    std::string in;
    in.reserve(url.size());
    for (char c : url)
        if (c != '\t' && c != '\n' && c != '\r') in.push_back(c);
    if (size_t hash = in.find('#'); hash != std::string::npos) in.resize(hash);
    // The host is the resolver's (a name outside ASCII is its to refuse): in it only blanks and
    // controls are encoded, so that nothing invisible goes out; everything after it is.
    size_t hostEnd = 0;
    if (size_t scheme = in.find("://"); scheme != std::string::npos) {
        hostEnd = in.find_first_of("/?", scheme + 3);
        if (hostEnd == std::string::npos) hostEnd = in.size();
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        const bool invisible = b <= 0x20 || b == 0x7f;
        const bool outsideGrammar =
            b >= 0x7f || b == '"' || b == '<' || b == '>' || b == '`' || b == '{' || b == '}';
        if (invisible || (i >= hostEnd && outsideGrammar)) {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    return out;
}

size_t Downloads::inFlight() const {
    return transfers_.size() + queued_.size() + pendingFiles_.size() + decodes_.size();
}

std::string Downloads::rawFile(const std::string& url) const {
    if (rawFilesPath.empty() || url.empty()) return {};
    std::filesystem::path asked =
        url.compare(0, kRawPrefix.size(), kRawPrefix) == 0
            ? std::filesystem::path(rawFilesPath) / url.substr(kRawPrefix.size())
            : std::filesystem::path(url);
    std::error_code ec;
    auto root = std::filesystem::weakly_canonical(rawFilesPath, ec);
    if (ec) return {};
    auto file = std::filesystem::weakly_canonical(asked, ec);
    if (ec) return {};
    // Inside means below the folder after "..", links and doubled slashes are resolved.
    auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (r != root.end() || f == file.end()) return {};
    return file.string();
}

DownloadRef Downloads::get(std::string url, PictureCap cap) {
    auto d = std::make_shared<Download>(std::move(url), cap);
    if (d->url().size() > limits.maxAddressBytes) {
        end(*d, "address longer than " + std::to_string(limits.maxAddressBytes) + " bytes refused");
    } else if (isWebAddress(d->url())) {
        queued_.push_back(d);
        startQueued();
    } else if (!rawFile(d->url()).empty()) {
        pendingFiles_.push_back(d);
    } else {
        end(*d, "unsupported address (only http and https)");
    }
    return d;
}

void Downloads::startQueued() {
    while (!queued_.empty() && transfers_.size() < std::max<size_t>(limits.maxTransfers, 1)) {
        DownloadRef d = queued_.front();
        queued_.erase(queued_.begin());
        startTransfer(d, encodeAddress(d->url()));
    }
}

void Downloads::cancel(const DownloadRef& d) {
    if (!d || d->done()) return;
    std::erase(queued_, d);
    std::erase(pendingFiles_, d);
    // A decode in progress runs to its end on the worker; its output is dropped then.
    std::erase_if(decodes_, [&](const Decode& x) { return x.download == d; });
    dropTransfer(d);
    end(*d, "cancelled");
    startQueued();
}

void Downloads::poll() {
    // Files of the raw folder are on this device: read them at once, one frame after asking,
    // as a download would end.
    for (auto files = std::exchange(pendingFiles_, {}); auto& d : files)
        finishFile(d);
    copiedLastPoll_ = 0;
    if (!transfers_.empty()) pollTransfers();
    startQueued();
    putDecodedInPlace();
}

void Downloads::finishFile(const DownloadRef& d) {
    std::vector<uint8_t> body;
    const std::string path = rawFile(d->url());
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
        finish(d, body, "cannot read " + d->url());
        return;
    }
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::streamoff>(in.tellg());
    in.seekg(0, std::ios::beg);
    if (size < 0 || static_cast<uint64_t>(size) > limits.maxBytes) {
        finish(d, body, "file larger than " + std::to_string(limits.maxBytes) + " bytes refused");
        return;
    }
    body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    d->status_ = 200;
    finish(d, body, {});
}

void Downloads::finish(const DownloadRef& d, std::vector<uint8_t>& body, std::string error) {
    d->bytes_ = body.size();
    if (!error.empty()) {
        std::vector<uint8_t>().swap(body);
        end(*d, std::move(error));
        return;
    }
    // The worker decodes (natively its thread; in the page the Web Worker), in its quick lane:
    // the picture waits behind no sound being made. A later poll puts it in place.
    Worker& worker = engine_.worker();
    if (!worker.tasks().find(kPictureDecodeTask))
        worker.tasks().add(kPictureDecodeTask, decodePictureTask);
    appendPictureCap(body, d->cap());
    auto output = std::make_shared<std::vector<uint8_t>>();
    Worker::JobRef job =
        worker.runNamed(kPictureDecodeTask, std::move(body), output, Worker::Lane::Quick);
    std::vector<uint8_t>().swap(body);
    decodes_.push_back({d, std::move(output), std::move(job)});
}

void Downloads::putDecodedInPlace() {
    // One picture a poll: each becomes a texture that is drawn (and uploaded) that frame.
    for (auto it = decodes_.begin(); it != decodes_.end(); ++it) {
        if (!it->job->done()) continue;
        const Worker::JobRef job = it->job;
        Decode done = std::move(*it);
        decodes_.erase(it);
        Download& d = *done.download;
        std::string error = job->error();
        if (error.empty()) {
            auto tex = std::make_shared<Texture>();
            if (takeDecodedPicture(*done.output, *tex, error)) {
                // Named after the file the address ends in, without its query.
                std::string name = d.url().substr(0, d.url().find_first_of("?#"));
                name = name.substr(name.find_last_of('/') + 1);
                tex->name = name;
                d.texture_ = std::move(tex);
            }
        }
        end(d, std::move(error));
        return;
    }
}

void Downloads::end(Download& d, std::string error) {
    d.error_ = std::move(error);
    d.done_ = true;
    // A packaged file is traced by its name in the package, whatever folder holds it here.
    std::string traced = d.url();
    if (!isWebAddress(traced) && !rawFilesPath.empty() &&
        traced.compare(0, kRawPrefix.size(), kRawPrefix) != 0) {
        const std::string path = rawFile(traced);
        std::error_code ec;
        auto root = std::filesystem::weakly_canonical(rawFilesPath, ec);
        if (!path.empty() && !ec)
            traced = std::string(kRawPrefix) +
                     std::filesystem::path(path).lexically_relative(root).generic_string();
    }
    // An address is shown in full up to the longest one that goes out.
    traced = cutText(traced, limits.maxAddressBytes);
    engine_.trace().download(traced, d.status(), d.bytes(), d.error());
    if (!d.error_.empty()) engine_.log("download failed: " + traced + ": " + d.error_);
}

SpriteRef spriteFromTexture(const TextureRef& texture, std::string name) {
    auto s = std::make_shared<Sprite>();
    s->name = name.empty() && texture ? texture->name : std::move(name);
    s->texture = texture;
    s->x = s->y = 0;
    s->w = texture ? texture->width : 0;
    s->h = texture ? texture->height : 0;
    s->pivot = {0.5f, 0.5f};
    return s;
}

}  // namespace engine
