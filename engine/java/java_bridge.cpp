/*
 * Carries the game's Java calls to the Engine's JavaBridge and unpacks what comes back. A traced
 * call records its event first, then forwards, so a call that throws has still left its event.
 * Object results are relabelled on return, and that label is the target shown in the next call's
 * event.
 */
#include "engine/java/java_bridge.h"

#include <cctype>

#include "engine/scene/engine.h"

namespace engine {

namespace {

JavaBridge& bridgeOf(Engine& e) {
    if (JavaBridge* j = e.java()) return *j;
    throw JavaError("java.lang.IllegalStateException", "no Java side in this build");
}

// "getApplicationContext" -> "applicationContext"; other names stay.
std::string getterName(std::string_view method) {
    // The length test keeps method[3] in range. "get" and "getaway" come back unchanged.
    if (method.size() > 3 && method.substr(0, 3) == "get" &&
        std::isupper(static_cast<unsigned char>(method[3]))) {
        std::string n(method.substr(3));
        n[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(n[0])));
        return n;
    }
    return std::string(method);
}

}  // namespace

JavaRef javaFindClass(Engine& engine, std::string_view className) {
    engine.trace().android("ClassLoader", "loadClass", {std::string(className)});
    JavaRef r = bridgeOf(engine).findClass(className);
    r.name = std::string(className);
    return r;
}

JavaValue javaGetStatic(Engine& engine, const JavaRef& cls, std::string_view field, JavaType type) {
    engine.trace().android(cls.name, field, {});
    JavaValue v = bridgeOf(engine).getStatic(cls, field, type);
    // r points into v, so the rename reaches the returned value.
    if (auto* r = std::get_if<JavaRef>(&v)) r->name = std::string(field);
    return v;
}

JavaValue javaCall(Engine& engine, const JavaRef& target, std::string_view method, JavaType result,
                   const std::vector<JavaArg>& args) {
    engine.trace().android(target.name, method, args);
    JavaValue v = bridgeOf(engine).call(target, method, result, args);
    if (auto* r = std::get_if<JavaRef>(&v)) {
        // getSystemService with "vibrator" names the handle "vibrator"; if its first argument is
        // not a string, the name falls back to "systemService".
        const std::string* service = nullptr;
        if (method == "getSystemService" && !args.empty())
            service = std::get_if<std::string>(&args[0]);
        r->name = service ? *service : getterName(method);
    }
    return v;
}

void javaVibrateDefault(Engine& engine) {
    engine.trace().android("Handheld", "Vibrate", {});
    // Unlike the calls above, a missing bridge is no error here: the event is traced and nothing
    // vibrates.
    if (JavaBridge* j = engine.java()) j->vibrateDefault();
}

bool javaBool(const JavaValue& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    throw JavaError("java.lang.ClassCastException", "expected a boolean result");
}

std::string javaString(const JavaValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    throw JavaError("java.lang.ClassCastException", "expected a String result");
}

JavaRef javaObject(const JavaValue& v) {
    if (auto* r = std::get_if<JavaRef>(&v)) return *r;
    // An empty result becomes the null handle (id 0), whereas javaBool and javaString throw on it.
    if (std::holds_alternative<std::monostate>(v)) return {};
    throw JavaError("java.lang.ClassCastException", "expected an object result");
}

}  // namespace engine
