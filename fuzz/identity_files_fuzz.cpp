// The build identity tool's files: any bytes (UTF-8, UTF-16 with its mark, any line endings)
// read as lines without a crash, and rewriting a recognised line changes only its value.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/android_mainfest_script.h"
#include "tools/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("identity_fuzz_" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<std::string> lines;
    try {
        auto read = tools::readLines(file);
        if (!read) std::abort();  // the file is there
        lines = std::move(*read);
    } catch (const tools::FileError&) {
        return 0;
    }
    for (const std::string& line : lines) {
        if (line.find('\n') != std::string::npos) std::abort();
        const std::string out =
            tools::AndroidMainfestScript::replace(line, "package=", "\"", "\"", "com.x.y");
        // The rewrite keeps what stands before the marker.
        const size_t marker = line.find("package=");
        if (marker != std::string::npos && out.compare(0, marker, line, 0, marker) != 0)
            std::abort();
        if (marker == std::string::npos && out != line) std::abort();
    }
    return 0;
}
