// The store's text format: any bytes are either refused or read back as exactly what
// serialize writes for the values read; any values written are read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/prefs/prefs_format.h"

namespace fmt = engine::prefs_format;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // As a file: accepted only when it is exactly what the writer makes of what was read.
    fmt::ParseResult parsed = fmt::parse(text);
    if (parsed.ok && fmt::serialize(parsed.values) != text) std::abort();
    if (!parsed.ok && parsed.error.empty()) std::abort();  // a refusal always says why

    // As values: the bytes cut into keys (at each 0xff) with a value from the four after it.
    fmt::Values values;
    size_t i = 0;
    while (i < size) {
        size_t end = text.find('\xff', i);
        if (end == std::string_view::npos) end = size;
        std::string key(text.substr(i, end - i));
        uint32_t v = 0;
        for (size_t k = 1; k <= 4 && end + k < size; ++k)
            v = (v << 8) | data[end + k];
        values[key] = static_cast<int>(v);
        i = end + 5;
    }
    const std::string written = fmt::serialize(values);
    fmt::ParseResult back = fmt::parse(written);
    if (!back.ok || back.values != values) std::abort();
    return 0;
}
