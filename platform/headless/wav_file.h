#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// A 16-bit PCM WAV file written block by block; the header is completed on close.
class WavFile {
  public:
    ~WavFile();
    bool open(const std::string& path, int sampleRate, int channels, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    void append(const int16_t* interleaved, int frames);
    bool close(std::string& error);

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
    int channels_ = 2;
    int rate_ = 48000;
    uint32_t dataBytes_ = 0;
    bool failed_ = false;
};

}  // namespace platform
