/*
 * Writes 16-bit samples to a WAV file whose length is not known until the end. open() writes a
 * 44-byte header with a data size of zero, append() adds samples and counts their bytes, and
 * close() goes back to write the header again with the real count. A failed write only sets
 * failed_, which close() then reports.
 */
#include "platform/headless/wav_file.h"

#include <algorithm>
#include <cstring>

namespace platform {

// Shifting gives little-endian bytes on any machine: 0x01020304 is stored as 04 03 02 01.
static void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
static void put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

static void header(unsigned char* h, int rate, int channels, uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out the first 8 of the 44 header bytes, hence 36.
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, static_cast<uint16_t>(channels));
    put32(h + 24, static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame below: 48000 Hz stereo gives 192000 and 4.
    put32(h + 28, static_cast<uint32_t>(rate * channels * 2));
    put16(h + 32, static_cast<uint16_t>(channels * 2));
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
}

WavFile::~WavFile() {
    std::string ignored;
    close(ignored);
}

bool WavFile::open(const std::string& path, int sampleRate, int channels, std::string& error) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write audio file " + path;
        return false;
    }
    path_ = path;
    channels_ = channels;
    unsigned char h[44];
    header(h, sampleRate, channels, 0);
    failed_ = std::fwrite(h, 1, sizeof h, file_) != sizeof h;
    rate_ = sampleRate;
    return true;
}

void WavFile::append(const int16_t* s, int frames) {
    if (!file_) return;
    size_t n = static_cast<size_t>(frames) * static_cast<size_t>(channels_);
    // Little-endian samples, as the format requires.
    unsigned char buf[4096];
    size_t done = 0;
    while (done < n) {
        // The buffer holds 2048 samples, so 3000 stereo frames, or 6000 samples, go out as 2048,
        // 2048 and 1904.
        size_t k = std::min(n - done, sizeof buf / 2);
        for (size_t i = 0; i < k; ++i)
            put16(buf + 2 * i, static_cast<uint16_t>(s[done + i]));
        if (std::fwrite(buf, 1, 2 * k, file_) != 2 * k) failed_ = true;
        done += k;
    }
    dataBytes_ += static_cast<uint32_t>(2 * n);
}

bool WavFile::close(std::string& error) {
    // A file already closed counts as success, so the destructor can run after an explicit close.
    if (!file_) return true;
    unsigned char h[44];
    header(h, rate_, channels_, dataBytes_);
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h)
        failed_ = true;
    // fclose flushes what is still buffered, so a full disk may show only here.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    if (failed_) error = "cannot write audio file " + path_;
    return !failed_;
}

}  // namespace platform
