/*
 * Answers the game's Java calls in plain C++ by comparing names and JNI signatures. A reference is
 * a number from the private Kind enum, so a caller goes from a class to its static field, then to
 * a service, then to that service's methods, handing back what the previous step returned.
 * Requests are logged in calls_ before they are checked, so refused ones show up there too. Both
 * ways of buzzing end in buzz(), which updates the state that the header's accessors read and then
 * calls the hook for subclasses.
 */
#include "platform/host/simulated_java.h"

#include <string>

namespace platform {

using engine::JavaArg;
using engine::JavaError;
using engine::JavaRef;
using engine::JavaType;
using engine::JavaValue;

namespace {

// The JNI signature the call would have on a phone, for messages.
std::string signature(const std::vector<JavaArg>& args, JavaType result) {
    // A string argument and an Object result give "(Ljava/lang/String;)Ljava/lang/Object;". call()
    // compares this text to choose an overload, so a change of spelling here must be made there
    // too.
    std::string s = "(";
    for (const JavaArg& a : args)
        s += std::visit(
            [](const auto& v) -> std::string {
                using T = std::decay_t<decltype(v)>;
                // The decay above strips const and the reference from v's type; without it none of
                // these exact type comparisons would match.
                if constexpr (std::is_same_v<T, std::string>) return "Ljava/lang/String;";
                if constexpr (std::is_same_v<T, int32_t>) return "I";
                if constexpr (std::is_same_v<T, int64_t>) return "J";
                if constexpr (std::is_same_v<T, bool>) return "Z";
                if constexpr (std::is_same_v<T, engine::JavaLongArray>) return "[J";
                return "Ljava/lang/Object;";
            },
            a);
    s += ")";
    switch (result) {
        case JavaType::Void:
            return s + "V";
        case JavaType::Boolean:
            return s + "Z";
        case JavaType::Int:
            return s + "I";
        case JavaType::Long:
            return s + "J";
        case JavaType::String:
            return s + "Ljava/lang/String;";
        case JavaType::Object:
            return s + "Ljava/lang/Object;";
    }
    return s;
}

}  // namespace

JavaRef SimulatedJava::findClass(std::string_view className) {
    calls_.push_back("ClassLoader.loadClass " + std::string(className));
    if (className == kPlayerClass) return ref(Kind::PlayerClass);
    if (className == "android.content.Context") return ref(Kind::ContextClass);
    throw JavaError("java.lang.ClassNotFoundException", std::string(className));
}

JavaValue SimulatedJava::getStatic(const JavaRef& cls, std::string_view field, JavaType type) {
    calls_.push_back(cls.name + "." + std::string(field));
    const auto k = static_cast<Kind>(cls.id);
    // The type is part of the match, as in JNI: "currentActivity" asked for as a String ends in
    // NoSuchFieldError.
    if (k == Kind::PlayerClass && field == "currentActivity" && type == JavaType::Object)
        return ref(Kind::Activity);
    if (k == Kind::ContextClass && field == "VIBRATOR_SERVICE" && type == JavaType::String)
        return std::string("vibrator");
    throw JavaError("java.lang.NoSuchFieldError", std::string(field));
}

JavaValue SimulatedJava::call(const JavaRef& target, std::string_view method, JavaType result,
                              const std::vector<JavaArg>& args) {
    calls_.push_back(target.name + "." + std::string(method));
    const std::string sig = signature(args, result);
    const auto k = static_cast<Kind>(target.id);
    if (!target)
        throw JavaError("java.lang.NullPointerException", std::string(method) + " on null");
    // Builds the error without throwing it, so each use reads as a throw and the compiler sees
    // that the path ends there.
    auto noSuch = [&]() -> JavaError {
        return JavaError("java.lang.NoSuchMethodError", std::string(method) + sig);
    };
    if (k == Kind::Activity || k == Kind::AppContext) {
        // The matched signature proves there is exactly one argument and that it is a string, so
        // std::get below cannot fail. The vibrator is handed out even when hasVibrator_ is false;
        // only its answers and effects differ.
        if (method == "getSystemService" && sig == "(Ljava/lang/String;)Ljava/lang/Object;") {
            // Any other service exists on a phone; the game asks for none, so it is null here.
            if (std::get<std::string>(args[0]) == "vibrator") return ref(Kind::Vibrator);
            return JavaRef{};
        }
        if (k == Kind::Activity && method == "getApplicationContext" &&
            sig == "()Ljava/lang/Object;")
            return ref(Kind::AppContext);
        throw noSuch();
    }
    if (k != Kind::Vibrator) throw noSuch();
    if (method == "hasVibrator" && sig == "()Z") return hasVibrator_;
    // Recorded and passed to onCancel() even on a device without a vibrator, unlike a buzz.
    // buzzCount_ stays as it is.
    if (method == "cancel" && sig == "()V") {
        vibrations_.push_back("cancel");
        repeating_ = false;
        lastBuzzMs_ = 0;
        onCancel();
        return {};
    }
    if (method == "vibrate" && sig == "(J)V") {
        const int64_t ms = std::get<int64_t>(args[0]);
        if (ms <= 0)
            throw JavaError("java.lang.IllegalArgumentException",
                            "timing must be positive, was " + std::to_string(ms));
        buzz("vibrate " + std::to_string(ms), ms);
        return {};
    }
    if (method == "vibrate" && sig == "([JI)V") {
        const auto& pattern = std::get<engine::JavaLongArray>(args[0]);
        const int32_t repeat = std::get<int32_t>(args[1]);
        // The cast keeps the comparison signed: against an unsigned size, -1 would turn into a
        // huge number and be refused. An empty pattern accepts only -1.
        if (repeat < -1 || repeat >= static_cast<int32_t>(pattern.size()))
            throw JavaError("java.lang.ArrayIndexOutOfBoundsException",
                            "repeat " + std::to_string(repeat) + " of a pattern of " +
                                std::to_string(pattern.size()));
        std::string what = "pattern ";
        int64_t on = 0;
        for (size_t i = 0; i < pattern.size(); ++i) {
            // Thrown before buzz() is reached, so a refused pattern leaves vibrations_ and the
            // buzz state untouched.
            if (pattern[i] < 0)
                throw JavaError("java.lang.IllegalArgumentException", "negative time in a pattern");
            what += (i ? "," : "") + std::to_string(pattern[i]);
            // Even entries are pauses and odd ones buzzes: 0,20,30,40 adds 20 and 40, so the
            // length is 60.
            if (i % 2 == 1) on += pattern[i];
        }
        buzz(what + " repeat " + std::to_string(repeat), on, pattern, repeat);
        return {};
    }
    throw noSuch();
}

void SimulatedJava::vibrateDefault() {
    calls_.push_back("Handheld.Vibrate");
    buzz("default " + std::to_string(kDefaultVibrationMs), kDefaultVibrationMs);
}

void SimulatedJava::buzz(std::string what, int64_t ms, std::span<const int64_t> pattern,
                         int32_t repeatFrom) {
    const bool repeat = repeatFrom >= 0;
    // Comes before the vibrator check, so a request is listed even when the device has nothing to
    // buzz with.
    vibrations_.push_back(std::move(what));
    // A device without a vibrator takes the calls and stays still.
    if (!hasVibrator_) return;
    lastBuzzMs_ = ms;
    repeating_ = repeat;
    ++buzzCount_;
    // Called last, so an override already sees the new state. The span only views the caller's
    // array; an override that needs the pattern later must copy it.
    onBuzz(ms, repeat, pattern, repeatFrom);
}

}  // namespace platform
