#pragma once
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class Engine;

// A Java class or object held across the bridge: an id the bridge hands out (0 is null) and a
// name for the trace. The traced calls below name a handle after where it came from (the class
// name, the static field, the service asked of getSystemService, or the getter without its
// "get"), so a trace reads the same on every bridge.
struct JavaRef {
    uint64_t id = 0;
    std::string name;
    explicit operator bool() const { return id != 0; }
};

using JavaLongArray = std::vector<int64_t>;
// One boxed argument: String, int, long, boolean, long[] or an object.
using JavaArg = std::variant<std::string, int32_t, int64_t, bool, JavaLongArray, JavaRef>;
// What a call returns, as the caller declares it (it selects the method's signature).
enum class JavaType { Void, Boolean, Int, Long, String, Object };
using JavaValue = std::variant<std::monostate, bool, int32_t, int64_t, std::string, JavaRef>;

// An exception raised on the Java side (or a call the bridge cannot make), carried to the
// caller unchanged: `javaClass` is the exception's class, what() its message.
class JavaError : public std::runtime_error {
  public:
    JavaError(std::string javaClass, const std::string& message)
        : std::runtime_error(javaClass + ": " + message), javaClass_(std::move(javaClass)) {}
    const std::string& javaClass() const { return javaClass_; }

  private:
    std::string javaClass_;
};

// The engine's bridge to the phone's Java side: classes by name, static fields, and methods of
// objects and classes with boxed arguments. Everything runs on the game thread and returns at
// once; failures throw JavaError. On a phone it is JNI (docs/android_bridge.md); on the desktop
// and in headless runs a simulation records the calls.
class JavaBridge {
  public:
    JavaBridge() : serial_(++lastSerial_) {}
    virtual ~JavaBridge() = default;
    JavaBridge(const JavaBridge&) = delete;
    JavaBridge& operator=(const JavaBridge&) = delete;

    virtual JavaRef findClass(std::string_view className) = 0;
    virtual JavaValue getStatic(const JavaRef& cls, std::string_view field, JavaType type) = 0;
    // An instance method of `target`, or a static one when `target` is a class.
    virtual JavaValue call(const JavaRef& target, std::string_view method, JavaType result,
                           const std::vector<JavaArg>& args) = 0;
    // The engine's built-in short vibration (no Java call of the game's own).
    virtual void vibrateDefault() = 0;
    // The phone's own time (a buzz's length, for a drawn indicator) moves on by one frame's
    // unscaled `seconds`: from the frame driver's host step, once a frame.
    virtual void advance(double /*seconds*/) {}

    // Different for every bridge ever made in this process: handles kept by static state are
    // only good for the bridge that gave them.
    uint64_t serial() const { return serial_; }

  private:
    uint64_t serial_;
    static inline std::atomic<uint64_t> lastSerial_{0};
};

// The game's road across the bridge: each call is shown to the trace as an "android" event
// (object or class, method, arguments) and then made. Without a bridge a call is traced and
// throws JavaError("java.lang.IllegalStateException"), as a phone without its Java side would.
JavaRef javaFindClass(Engine& engine, std::string_view className);
JavaValue javaGetStatic(Engine& engine, const JavaRef& cls, std::string_view field, JavaType type);
JavaValue javaCall(Engine& engine, const JavaRef& target, std::string_view method, JavaType result,
                   const std::vector<JavaArg>& args = {});
void javaVibrateDefault(Engine& engine);

// The value as the declared type; a bridge that answers another type is a JavaError.
bool javaBool(const JavaValue& v);
std::string javaString(const JavaValue& v);
JavaRef javaObject(const JavaValue& v);

}  // namespace engine
