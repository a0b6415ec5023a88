// Recording the mixer's output to a WAV file, and reading one back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/wav.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory named after it, so tests in this fixture can't see each
// other's files.
class Wav : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("audio_wav_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that ended before TearDown may have left behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void writeBytes(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary and closes at the end of the statement, so the bytes can be
        // read back as soon as this returns.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    fs::path dir_;
};

TEST_F(Wav, BlocksAppendedOneByOneReadBackExactlyAndTheFileIsValidMidRun) {
    engine::WavWriter w;
    std::string error;
    ASSERT_TRUE(w.open(path("run.wav"), 48000, 2, error)) << error;
    std::vector<int16_t> all;
    for (int block = 0; block < 5; ++block) {
        std::vector<int16_t> b(2 * 800);
        // The values start at -32768 and the largest sum is 1599 * 37 + 4000 = 63163, so nothing
        // wraps. Each block is shifted by 1000, which makes a lost, repeated or swapped block show
        // up in the comparison.
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<int16_t>(static_cast<int>(i * 37 + block * 1000) % 65536 - 32768);
        ASSERT_TRUE(w.append(b.data(), 800));
        all.insert(all.end(), b.begin(), b.end());
        // A run killed here still leaves a file with every block so far.
        engine::WavData mid;
        // Read while the writer is still open, so append() must leave both the samples and the
        // sizes in the header up to date on disk.
        ASSERT_TRUE(engine::readWav(path("run.wav"), mid, error)) << error;
        EXPECT_EQ(mid.frames(), 800 * (block + 1));
    }
    ASSERT_TRUE(w.close(error)) << error;
    engine::WavData back;
    ASSERT_TRUE(engine::readWav(path("run.wav"), back, error)) << error;
    EXPECT_EQ(back.sampleRate, 48000);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.samples, all);
    // A 44-byte header and two bytes per sample: 5 blocks * 800 frames * 2 channels = 8000
    // samples, 16044 bytes in all.
    EXPECT_EQ(fs::file_size(path("run.wav")), 44 + 2 * all.size());

    engine::AudioClip clip = engine::clipFromWav(back, "run");
    // Frames count both channels together, so 8000 samples make 4000.
    EXPECT_EQ(clip.frames(), 4000);
    EXPECT_EQ(clip.samples[0], -1.0f);  // -32768
}

TEST_F(Wav, UnwritablePlacesAreClearErrors) {
    struct Case {
        std::string path;
        const char* says;
    };
    // A directory that bears the file's name: the path exists but can't be opened for writing.
    fs::create_directories(dir_ / "folder.wav");
    const Case cases[] = {
        {path("missing/run.wav"), "does not exist"},
        {path("folder.wav"), "Is a directory"},
    };
    for (const Case& c : cases) {
        engine::WavWriter w;
        std::string error;
        EXPECT_FALSE(w.open(c.path, 48000, 2, error)) << c.path;
        EXPECT_FALSE(w.isOpen());
        // The message must name the path as well as the reason.
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    engine::WavWriter w;
    std::string error;
    // The path is writable here, so only the zero channel count can be the cause of the failure.
    EXPECT_FALSE(w.open(path("x.wav"), 48000, 0, error));
    EXPECT_NE(error.find("unsupported format"), std::string::npos) << error;
}

// A 44-byte header with the given format fields and data size, and `data` after it.
std::string wavBytes(uint16_t format, uint16_t channels, uint16_t bits, uint32_t dataSize,
                     const std::string& data, const std::string& extraChunk = "") {
    // Writes the low n bytes of v, lowest first: le(16, 4) gives 16, 0, 0, 0.
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s.push_back(static_cast<char>(v >> (8 * i)));
        return s;
    };
    std::string fmt = "fmt " + le(16, 4) + le(format, 2) + le(channels, 2) + le(48000, 4) +
                      le(48000u * channels * bits / 8, 4) + le(channels * bits / 8u, 2) +
                      le(bits, 2);
    // dataSize is written as given and not taken from data, so a case can claim more bytes than
    // follow. An extra chunk goes ahead of the format chunk, where the reader has to step over it.
    std::string body = "WAVE" + extraChunk + fmt + "data" + le(dataSize, 4) + data;
    return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
}

TEST_F(Wav, ReaderRefusesWhatItCannotReadAndSkipsUnknownChunks) {
    const std::string four(4, '\x01');
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;  // nullptr: reads
    };
    // The LIST chunk has 3 bytes of content and one of padding, and its length of 12 is explicit
    // because the zeros would otherwise cut the string short. In half_frame, two bytes are one
    // 16-bit sample where a stereo frame needs two.
    const Case cases[] = {
        {"ok_with_list_chunk", wavBytes(1, 1, 16, 4, four, std::string("LIST\x03\0\0\0abc\0", 12)),
         nullptr},
        {"not_riff", "hello, this is not a sound file", "not a WAV file"},
        {"float", wavBytes(3, 1, 32, 4, four), "not integer PCM"},
        {"eight_bit", wavBytes(1, 1, 8, 4, four), "8-bit"},
        {"truncated", wavBytes(1, 2, 16, 400, four), "truncated"},
        {"half_frame", wavBytes(1, 2, 16, 2, "\x01\x01"), "whole number of frames"},
    };
    for (const Case& c : cases) {
        writeBytes(c.name, c.bytes);
        engine::WavData out;
        out.channels = 9;  // untouched on failure
        std::string error;
        const bool ok = engine::readWav(path(c.name), out, error);
        EXPECT_EQ(ok, c.says == nullptr) << c.name << ": " << error;
        if (c.says) {
            EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
            EXPECT_EQ(out.channels, 9) << c.name;
        } else {
            // Four bytes of 0x01 make two mono samples of 0x0101.
            EXPECT_EQ(out.samples, (std::vector<int16_t>{0x0101, 0x0101})) << c.name;
        }
    }
    engine::WavData out;
    std::string error;
    EXPECT_FALSE(engine::readWav(path("absent.wav"), out, error));
    EXPECT_NE(error.find("absent.wav"), std::string::npos);
}

}  // namespace
