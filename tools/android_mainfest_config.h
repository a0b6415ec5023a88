#pragma once
// The build identity's defaults, for a build script that has no values of its own to pass.
#include <string>

namespace tools {

struct AndroidMainfestConfig {
    static inline const std::string companeName = "aaaaaaaaaaa";
    static inline const std::string productName = "aaaaaaaaaaa";
    static inline const std::string packageName = "aaaaaaaaaaa";
    static inline const std::string umentKey = "aaaaaaaaaaa";  // analytics application key
    // The same for a build for the Chinese market.
    static inline const std::string chinese_productName = "aaaaaaaaaaa";
    static inline const std::string chinese_packageName = "com.ttt.ttt";
    static inline const std::string chinese_umentKey = "aaaaaaaaaaa";
};

}  // namespace tools
