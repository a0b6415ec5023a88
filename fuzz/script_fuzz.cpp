// The runner's script: any text is either a list of commands or an error naming the line, and
// an error is short whatever the line (a huge word is cut).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/headless/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto commands = platform::parseScript(source, "fuzz.txt", error);
    if (!commands && error.empty()) std::abort();
    if (!commands && error.size() > 1000) std::abort();
    // Comments are cut line by line the same way.
    size_t from = 0;
    for (size_t lines = 0; from <= source.size() && lines < 64; ++lines) {
        size_t end = source.find('\n', from);
        if (end == std::string::npos) end = source.size();
        const std::string line = source.substr(from, end - from);
        if (platform::stripComment(line).size() > line.size()) std::abort();
        from = end + 1;
    }
    return 0;
}
