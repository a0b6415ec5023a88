#pragma once
#include "engine/core/random.h"

namespace toys {

// An index among `count` sounds of a pool, drawn at random but never `last` (the one played
// just before), which it then becomes: a pop that repeats its neighbour sounds like a machine.
// One draw of the generator each time, as a plain draw would make. With one sound, that one.
inline int pickNew(engine::Random& random, int count, int& last) {
    if (count <= 1) {
        last = count == 1 ? 0 : -1;
        return last;
    }
    const bool hasLast = last >= 0 && last < count;
    int i = random.range(0, hasLast ? count - 1 : count);
    if (hasLast && i >= last) ++i;
    last = i;
    return i;
}

}  // namespace toys
