#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

namespace game {

// The mixer rows' pictures, painted by code: a 3:1 scene for each ambient loop (rain on a
// puddle, waves on a shore, a campfire at night, wind over grass, a brook with stones, crickets
// and fireflies under the moon, birds on a morning branch, warm brown grain), in the order of
// sounds::ambientInfo.
inline constexpr int kAmbientPictureCount = 8;
inline constexpr int kAmbientPictureWidth = 384;
inline constexpr int kAmbientPictureHeight = 128;

// RGBA8, row 0 at the bottom, straight alpha (rounded corners). A few milliseconds each: the
// game paints them off the main thread. Throws std::out_of_range for another index.
void paintAmbientPicture(int index, std::vector<uint8_t>& rgba);
// The picture's main colour: what its row shows until the painting is done.
glm::vec4 ambientPictureBase(int index);

}  // namespace game
