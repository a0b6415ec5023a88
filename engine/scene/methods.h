#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class Component;

// Methods of a component type reachable by name (delayed self-calls, the host's inbound
// messages, scene bindings). Built once per type; a call resolves its name once and keeps the
// entry, so nothing compares strings every frame.
class MethodTable {
  public:
    enum class Arg { None, String, Int, Float };
    struct Method {
        Arg arg = Arg::None;
        // Returns false when the argument cannot be converted to what the method takes.
        std::function<bool(Component&, std::string_view)> call;
    };

    template <class T>
    void add(std::string name, void (T::*fn)()) {
        methods_[std::move(name)] = {Arg::None, [fn](Component& c, std::string_view) {
                                         (static_cast<T&>(c).*fn)();
                                         return true;
                                     }};
    }
    template <class T>
    void add(std::string name, void (T::*fn)(const std::string&)) {
        methods_[std::move(name)] = {Arg::String, [fn](Component& c, std::string_view a) {
                                         (static_cast<T&>(c).*fn)(std::string(a));
                                         return true;
                                     }};
    }
    template <class T>
    void add(std::string name, void (T::*fn)(int)) {
        methods_[std::move(name)] = {Arg::Int, [fn](Component& c, std::string_view a) {
                                         int v = 0;
                                         if (!parseInt(a, v)) return false;
                                         (static_cast<T&>(c).*fn)(v);
                                         return true;
                                     }};
    }
    template <class T>
    void add(std::string name, void (T::*fn)(float)) {
        methods_[std::move(name)] = {Arg::Float, [fn](Component& c, std::string_view a) {
                                         float v = 0;
                                         if (!parseFloat(a, v)) return false;
                                         (static_cast<T&>(c).*fn)(v);
                                         return true;
                                     }};
    }

    const Method* find(std::string_view name) const {
        auto it = methods_.find(std::string(name));
        return it == methods_.end() ? nullptr : &it->second;
    }

    static bool parseInt(std::string_view text, int& out);
    static bool parseFloat(std::string_view text, float& out);

  private:
    std::unordered_map<std::string, Method> methods_;
};

}  // namespace engine
