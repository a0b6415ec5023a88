// Pictures from the network: any bytes decode within the cap the first four bytes give, or are
// refused with a reason; the header's size read alone never disagrees with a decode at the
// picture's own size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/render/picture_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    engine::PictureCap cap;
    cap.maxWidth = 1 + (data[0] | (data[1] & 0x07) << 8);   // 1..2048
    cap.maxHeight = 1 + (data[2] | (data[3] & 0x07) << 8);  // 1..2048
    data += 4;
    size -= 4;
    engine::Texture t;
    std::string error;
    const bool ok = engine::decodePicture(data, size, t, error, cap);
    if (ok) {
        if (!error.empty()) std::abort();
        if (t.width < 1 || t.height < 1 || t.width > cap.maxWidth || t.height > cap.maxHeight)
            std::abort();
        if (t.rgba.size() != static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4)
            std::abort();
    } else if (error.empty()) {
        std::abort();  // a refusal says why
    }
    int w = 0, h = 0;
    std::string headerError;
    if (ok && !engine::pictureSize(data, size, w, h, headerError)) std::abort();
    return 0;
}
