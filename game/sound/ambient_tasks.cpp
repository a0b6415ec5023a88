/*
 * Registers two named tasks that turn an index packed by indexBytes into raw bytes, a loop's
 * samples or a picture's pixels; floatsFromBytes turns the samples' bytes back into floats.
 */
#include "game/sound/ambient_tasks.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "game/sound/ambient_loops.h"
#include "game/sound/ambient_pictures.h"

namespace game {

namespace {

int indexFrom(std::span<const uint8_t> input, const char* task) {
    if (input.size() != 4)
        throw std::invalid_argument(std::string(task) + ": the input is 4 bytes, not " +
                                    std::to_string(input.size()));
    // An index of -1 travels as 0xFFFFFFFF and comes back as -1; only the length is checked here,
    // not the range.
    return static_cast<int>(engine::named_wire::getU32(input));
}

}  // namespace

std::vector<uint8_t> indexBytes(int index) {
    std::vector<uint8_t> out;
    engine::named_wire::putU32(out, static_cast<uint32_t>(index));
    return out;
}

std::vector<float> floatsFromBytes(std::span<const uint8_t> bytes) {
    // Whole division drops the tail: 10 bytes give 2 floats. Copying the bytes, rather than
    // casting the pointer, asks no alignment of the input.
    std::vector<float> out(bytes.size() / sizeof(float));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

void addNamedTasks(engine::NamedTasks& tasks) {
    tasks.add(kAmbientLoopTask, [](std::span<const uint8_t> input) {
        const std::vector<float> samples =
            sounds::makeAmbientLoop(indexFrom(input, kAmbientLoopTask));
        std::vector<uint8_t> out(samples.size() * sizeof(float));
        if (!out.empty()) std::memcpy(out.data(), samples.data(), out.size());
        return out;
    });
    tasks.add(kAmbientPictureTask, [](std::span<const uint8_t> input) {
        std::vector<uint8_t> rgba;
        paintAmbientPicture(indexFrom(input, kAmbientPictureTask), rgba);
        return rgba;
    });
}

}  // namespace game
