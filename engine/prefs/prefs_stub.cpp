// Placeholder: in-memory store until the durable file store lands.
#include "engine/prefs/prefs.h"

#include <cstdlib>

#include "engine/scene/engine.h"

namespace engine {
Prefs::Prefs(std::string filePath) : path_(std::move(filePath)) {}
// Looks the key up without inserting it, so reading a missing key leaves HasKey false.
int Prefs::GetInt(std::string_view key, int d) const {
    auto it = values_.find(key);
    return it == values_.end() ? d : it->second;
}
// Once an engine is attached, the trace gets each call, even one that stores the value already
// held.
void Prefs::SetInt(std::string_view key, int value) {
    values_[std::string(key)] = value;
    if (engine_) engine_->trace().pref(key, value);
}
bool Prefs::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}
void Prefs::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}
void Prefs::save() {}
void Prefs::load() {}
}  // namespace engine
namespace engine {
// An empty XDG_DATA_HOME counts as unset, so the path then falls back to the one under HOME.
std::string Prefs::defaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base = xdg && *xdg ? xdg : std::string(home ? home : ".") + "/.local/share";
    return base + "/slimetoys/prefs.json";
}
}  // namespace engine
