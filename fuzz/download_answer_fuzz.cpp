// What a download gets from outside: an address as the ad network writes it, a body handed to
// the decoder's task, and the task's answer as it comes back (in the page, from the Web
// Worker, a second program). None of them can crash the game or give a malformed picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/downloads.h"
#include "engine/render/picture_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The address: encoding is idempotent, what goes out has no blank or control byte, and
    // after the host nothing outside ASCII.
    const std::string encoded = engine::encodeAddress(text);
    if (engine::encodeAddress(encoded) != encoded) std::abort();
    const size_t hostEnd = [&] {
        size_t scheme = encoded.find("://");
        if (scheme == std::string::npos) return size_t{0};
        size_t end = encoded.find_first_of("/?", scheme + 3);
        return end == std::string::npos ? encoded.size() : end;
    }();
    for (size_t i = 0; i < encoded.size(); ++i) {
        const auto b = static_cast<unsigned char>(encoded[i]);
        if (b <= 0x20 || b == 0x7f || (i >= hostEnd && b > 0x7f)) std::abort();
    }

    // The body, through the worker's task, back to a texture.
    std::vector<uint8_t> input(data, data + size);
    engine::appendPictureCap(input, {64, 64});
    std::vector<uint8_t> output = engine::decodePictureTask(input);
    engine::Texture t;
    std::string error;
    if (engine::takeDecodedPicture(output, t, error)) {
        if (t.width > 64 || t.height > 64 ||
            t.rgba.size() != static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4)
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }

    // The bytes as the worker's answer itself.
    std::vector<uint8_t> answer(data, data + size);
    engine::Texture u;
    error.clear();
    if (engine::takeDecodedPicture(answer, u, error)) {
        if (u.rgba.size() != static_cast<size_t>(u.width) * static_cast<size_t>(u.height) * 4)
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
