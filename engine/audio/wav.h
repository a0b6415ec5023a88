#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

// A 16-bit PCM WAV file written block by block, as the headless runner records the mixer's
// output (48 kHz stereo). The sizes in the header are brought up to date after every block,
// so a run that is killed part way still leaves a valid file holding every block written.
class WavWriter {
  public:
    WavWriter() = default;
    ~WavWriter();  // closes the file; errors at that point are lost, call close() to see them
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or empties) `path`. False with `error` set when the folder is missing, the file
    // cannot be created, the format is out of range or the writer is already open.
    bool open(const std::string& path, int sampleRate, int channels, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    // Appends `frames` interleaved frames. After a failure (disk full, the format's 4 GiB
    // limit) further blocks are refused and error() says why; what was written stays valid.
    bool append(const int16_t* interleaved, int frames);
    // Completes the header and closes. False with `error` set if any write failed.
    bool close(std::string& error);

    const std::string& error() const { return error_; }
    int64_t framesWritten() const { return framesWritten_; }

  private:
    bool fail(const std::string& why);
    bool writeHeader();

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string error_;
    int rate_ = 48000;
    int channels_ = 2;
    uint32_t dataBytes_ = 0;
    int64_t framesWritten_ = 0;
};

// A 16-bit PCM WAV file as read back: interleaved samples.
struct WavData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;

    int64_t frames() const {
        return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0;
    }
};

// Reads a 16-bit PCM WAV file (any rate, 1 to 16 channels; unknown chunks are skipped). False
// with `error` set, and `out` untouched, for a missing file, another format or a truncated file.
bool readWav(const std::string& path, WavData& out, std::string& error);

// The samples as a clip, scaled to [-1, 1).
AudioClip clipFromWav(const WavData& wav, std::string name);

}  // namespace engine
