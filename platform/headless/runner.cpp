#include "platform/headless/runner.h"

#include <cstdio>

namespace platform {
int runMain(int, char**) {
    std::puts("slimetoys: runner not yet built");
    return 0;
}
}  // namespace platform
