// The command line: any words (cut at zero bytes) are either options or an error naming the
// bad one, short whatever its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"slimetoys"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    args.push_back(word);
    std::string error;
    auto options = platform::parseOptions(args, error);
    if (!options && error.empty()) std::abort();
    if (!options && error.size() > 2000) std::abort();
    if (options && (options->fps < 1 || options->width < 1 || options->height < 1)) std::abort();
    return 0;
}
