#pragma once
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {

// Keyframed motion of a few properties of an object and its children, in seconds from the
// start of the clip. Values between keys are interpolated linearly; before the first key the
// first value holds, after the last key the last value.
struct AnimationClip {
    enum class Property {
        LocalPosition,     // Transform local position, world units (x, y, z)
        LocalScale,        // Transform local scale (x, y, z)
        AnchoredPosition,  // RectTransform anchoredPosition, pixels (x, y)
        ImageAlpha,        // Image colour alpha, 0 to 1 (x)
        // RectTransform anchorMin.x (x) and anchorMax.x (y), fractions of the parent's width: a
        // slide by whole screen widths, whatever the screen's shape.
        AnchorsX,
    };
    struct Key {
        float time = 0.0f;  // seconds
        glm::vec3 value{0.0f};
    };
    struct Curve {
        // Child of the animated object by name path ("Panel/Title"); empty is the object
        // itself. Looked up at every evaluation, so a spawned copy animates its own children.
        std::string path;
        Property property = Property::LocalPosition;
        std::vector<Key> keys;  // ascending time
    };

    std::vector<Curve> curves;
    bool loop = false;

    AnimationClip& add(std::string path, Property property, std::vector<Key> keys) {
        curves.push_back({std::move(path), property, std::move(keys)});
        return *this;
    }
    // Time of the last key over all curves, seconds.
    float length() const {
        float end = 0.0f;
        for (const Curve& c : curves)
            if (!c.keys.empty() && c.keys.back().time > end) end = c.keys.back().time;
        return end;
    }
    static glm::vec3 sample(const std::vector<Key>& keys, float t) {
        if (keys.empty()) return glm::vec3(0.0f);
        if (t <= keys.front().time) return keys.front().value;
        for (size_t i = 1; i < keys.size(); ++i) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            if (t < b.time) {
                float span = b.time - a.time;
                float f = span > 0.0f ? (t - a.time) / span : 1.0f;
                return a.value + (b.value - a.value) * f;
            }
        }
        return keys.back().value;
    }
};

}  // namespace engine
