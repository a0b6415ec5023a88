#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Work the background worker can run by name, from bytes to bytes. A closure cannot cross into
// a program of its own (the page's Web Worker), a name and bytes can: the game adds its tasks
// to the engine's table and the same code adds them to the worker program's, so both ends know
// the same names. A task is a pure function of its input and touches nothing of the scene.
using NamedTask = std::function<std::vector<uint8_t>(std::span<const uint8_t>)>;

class NamedTasks {
  public:
    // Adds `task` under `name`, in place of any task of that name.
    void add(std::string name, NamedTask task) { tasks_[std::move(name)] = std::move(task); }
    // The task of that name, or null.
    const NamedTask* find(std::string_view name) const {
        auto it = tasks_.find(name);
        return it == tasks_.end() ? nullptr : &it->second;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& [name, task] : tasks_)
            out.push_back(name);
        return out;
    }

  private:
    std::map<std::string, NamedTask, std::less<>> tasks_;
};

// The wire form of a named call between the page and its Web Worker. A request is the call's
// number (4 bytes, little end first), the name, a zero byte and the input; an answer is the
// number, a status byte (0: the output follows; 1: an error message follows) and the rest.
namespace named_wire {

// The worker program's one entry point (an exported C function) that takes every request.
inline constexpr const char* kEntry = "st_named_task";

inline void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
inline uint32_t getU32(std::span<const uint8_t> in) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v |= static_cast<uint32_t>(in[static_cast<size_t>(k)]) << (8 * k);
    return v;
}

// The answer to `request` from `tasks`: an unknown name or a malformed request is an error
// answer, never a crash.
inline std::vector<uint8_t> answer(const NamedTasks& tasks, std::span<const uint8_t> request) {
    std::vector<uint8_t> out;
    const uint32_t id = request.size() >= 4 ? getU32(request) : 0;
    putU32(out, id);
    auto fail = [&](const std::string& why) {
        out.push_back(1);
        out.insert(out.end(), why.begin(), why.end());
        return out;
    };
    if (request.size() < 5) return fail("malformed request");
    const auto rest = request.subspan(4);
    size_t nul = 0;
    while (nul < rest.size() && rest[nul] != 0)
        ++nul;
    if (nul == rest.size()) return fail("malformed request");
    const std::string name(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(nul));
    const NamedTask* task = tasks.find(name);
    if (!task) return fail("no task named '" + name + "'");
    std::vector<uint8_t> result = (*task)(rest.subspan(nul + 1));
    out.push_back(0);
    out.insert(out.end(), result.begin(), result.end());
    return out;
}

}  // namespace named_wire

}  // namespace engine
