/*
 * Writes and reads 16-bit PCM WAV data and turns it into clips. On the writing side, open() puts
 * down a header with a zero data size, append() adds samples and then rewrites that header, and
 * close() writes it a last time; the first failure stays in error_ and blocks later appends until
 * the next open(). On the reading side, readWav() loads the whole file and walks its chunks until
 * it meets the data, and clipFromWav() scales the samples to floats. Numbers go through the put
 * and get helpers, which fix the byte order as little-endian.
 */
#include "engine/audio/wav.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace engine {

namespace {

constexpr int kHeaderBytes = 44;
constexpr int kMaxChannels = 16;
// The RIFF size field counts the data plus 36 bytes of header and must fit in 32 bits.
constexpr uint32_t kMaxDataBytes = std::numeric_limits<uint32_t>::max() - 36;

void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
uint32_t get32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t get16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

WavWriter::~WavWriter() {
    std::string ignored;
    close(ignored);
}

// Keeps only the first reason, since later errors tend to follow from it. The constant false lets
// callers write "return fail(...)".
bool WavWriter::fail(const std::string& why) {
    if (error_.empty()) error_ = "cannot write audio file " + path_ + ": " + why;
    return false;
}

bool WavWriter::open(const std::string& path, int sampleRate, int channels, std::string& error) {
    if (file_) {
        // Set directly rather than through fail(), so the recording in progress does not inherit
        // the error and can go on.
        error = "cannot write audio file " + path + ": the writer already has " + path_ + " open";
        return false;
    }
    path_ = path;
    error_.clear();
    dataBytes_ = 0;
    framesWritten_ = 0;
    if (sampleRate <= 0 || channels < 1 || channels > kMaxChannels) {
        fail("unsupported format, " + std::to_string(sampleRate) + " Hz with " +
             std::to_string(channels) + " channels");
        error = error_;
        return false;
    }
    rate_ = sampleRate;
    channels_ = channels;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // A bare file name has an empty parent and skips the check. Passing `ec` makes a file system
    // error count as a missing folder instead of throwing.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        fail("the folder " + folder.string() + " does not exist");
        error = error_;
        return false;
    }
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        fail(std::strerror(errno));
        error = error_;
        return false;
    }
    // Writing the header now makes a recording with no blocks a valid, empty WAV file.
    if (!writeHeader()) {
        error = error_;
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

bool WavWriter::writeHeader() {
    unsigned char h[kHeaderBytes];
    const auto bytesPerFrame = static_cast<uint32_t>(channels_) * 2;
    std::memcpy(h, "RIFF", 4);
    // Both sizes derive from dataBytes_: after one block of 800 stereo frames it is 3200, so this
    // field holds 3236 and the one at offset 40 holds 3200.
    put32(h + 4, 36 + dataBytes_);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // integer PCM
    put16(h + 22, static_cast<uint16_t>(channels_));
    put32(h + 24, static_cast<uint32_t>(rate_));
    put32(h + 28, static_cast<uint32_t>(rate_) * bytesPerFrame);
    put16(h + 32, static_cast<uint16_t>(bytesPerFrame));
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes_);
    // The header is overwritten in place; the seek back to the end is what lets the next append()
    // continue after the samples.
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h ||
        std::fseek(file_, 0, SEEK_END) != 0)
        return fail(std::strerror(errno));
    return true;
}

bool WavWriter::append(const int16_t* interleaved, int frames) {
    if (!file_) return fail("the file is not open");
    if (!error_.empty()) return false;
    if (frames <= 0) return true;
    const uint64_t n = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels_);
    // `n` is 64-bit, so the sum cannot wrap before it is compared with the limit.
    if (dataBytes_ + 2 * n > kMaxDataBytes) return fail("the 4 GiB limit of the format is reached");
    // Samples are little-endian in the file whatever the machine.
    unsigned char buf[4096];
    for (uint64_t done = 0; done < n;) {
        const uint64_t k = std::min<uint64_t>(n - done, sizeof buf / 2);
        for (uint64_t i = 0; i < k; ++i)
            put16(buf + 2 * i, static_cast<uint16_t>(interleaved[done + i]));
        if (std::fwrite(buf, 1, 2 * k, file_) != 2 * k) return fail(std::strerror(errno));
        done += k;
    }
    // Counted only once the whole block is written, so after a failure part way the header still
    // describes the last complete block.
    dataBytes_ += static_cast<uint32_t>(2 * n);
    framesWritten_ += frames;
    return writeHeader();
}

bool WavWriter::close(std::string& error) {
    // Closing again repeats the stored outcome, so a failed recording keeps reporting its error.
    if (!file_) {
        error = error_;
        return error_.empty();
    }
    // After a failure the header is left as the last good block wrote it.
    if (error_.empty()) writeHeader();
    // fclose flushes what is still buffered, so a full disk may show up only here.
    if (std::fclose(file_) != 0) fail(std::strerror(errno));
    file_ = nullptr;
    error = error_;
    return error_.empty();
}

bool readWav(const std::string& path, WavData& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read audio file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    auto bad = [&](const std::string& why) {
        error = "cannot read audio file " + path + ": " + why;
        return false;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return bad("not a WAV file");
    WavData wav;
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + at;
        const uint32_t size = get32(chunk + 4);
        const size_t body = at + 8;
        // The loop condition keeps `body` within the file, so this subtraction cannot wrap.
        if (size > bytes.size() - body) return bad("truncated (a chunk runs past the end)");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) return bad("format chunk too short");
            const unsigned char* f = chunk + 8;
            uint16_t format = get16(f);
            // The extensible form names the real format in the first two bytes of its GUID.
            if (format == 0xFFFE && size >= 40) format = get16(f + 24);
            const int channels = get16(f + 2);
            const auto rate = get32(f + 4);
            const int bits = get16(f + 14);
            if (format != 1) return bad("not integer PCM (format " + std::to_string(format) + ")");
            if (bits != 16) return bad(std::to_string(bits) + "-bit samples; only 16-bit is read");
            if (channels < 1 || channels > kMaxChannels)
                return bad(std::to_string(channels) + " channels");
            // WavData holds the rate as an int, so larger values are refused before the cast.
            if (rate == 0 || rate > static_cast<uint32_t>(std::numeric_limits<int>::max()))
                return bad("sample rate " + std::to_string(rate));
            wav.channels = channels;
            wav.sampleRate = static_cast<int>(rate);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return bad("data before the format chunk");
            const uint32_t frameBytes = static_cast<uint32_t>(wav.channels) * 2;
            // Guarantees that the sample count divides evenly by the channels. An empty data chunk
            // passes and gives zero frames.
            if (size % frameBytes != 0) return bad("data is not a whole number of frames");
            wav.samples.resize(size / 2);
            for (size_t i = 0; i < wav.samples.size(); ++i)
                wav.samples[i] = static_cast<int16_t>(get16(bytes.data() + body + 2 * i));
            // `out` is assigned only here, after the last check; chunks after the data are not
            // read.
            out = std::move(wav);
            return true;
        }
        // A 5-byte chunk whose body starts at 20 puts the next header at 26, not 25.
        at = body + size + (size & 1);  // chunks are padded to an even length
    }
    return bad(haveFormat ? "no data chunk" : "no format chunk");
}

AudioClip clipFromWav(const WavData& wav, std::string name) {
    AudioClip c;
    c.name = std::move(name);
    c.sampleRate = wav.sampleRate;
    c.channels = wav.channels;
    c.samples.resize(wav.samples.size());
    // Dividing by a power of two is exact in float: -32768 becomes -1 and 32767 becomes about
    // 0.99997.
    for (size_t i = 0; i < wav.samples.size(); ++i)
        c.samples[i] = static_cast<float>(wav.samples[i]) / 32768.0f;
    return c;
}

}  // namespace engine
