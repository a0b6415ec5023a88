#pragma once
// The game's background tasks that run by name (engine::Worker::runNamed): the ambient
// mixer's loops and pictures. The page's worker program adds the same tasks, so both ends
// know the same names.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/named_task_table.h"

namespace game {

// Input: the loop's index (4 bytes, little end first). Output: sounds::makeAmbientLoop's
// samples, their bytes as they lie in memory.
inline constexpr const char* kAmbientLoopTask = "ambient_loop";
// Input: the picture's index, as above. Output: paintAmbientPicture's RGBA bytes.
inline constexpr const char* kAmbientPictureTask = "ambient_picture";

void addNamedTasks(engine::NamedTasks& tasks);

std::vector<uint8_t> indexBytes(int index);
// The floats whose bytes these are (bit for bit); a trailing partial float is dropped.
std::vector<float> floatsFromBytes(std::span<const uint8_t> bytes);

}  // namespace game
