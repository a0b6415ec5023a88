#pragma once
#include <map>
#include <string>
#include <string_view>

#include "engine/scene/component.h"

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace tools {

// Whether the tool's switch is on, asked afresh at every write. The tool knows no language
// manager: the game hands the question in when it builds its scene (game/subsystem_links.cpp,
// the language manager's `printTextArrr`); unset, the switch is off.
using SwitchQuestion = bool (*)();
inline SwitchQuestion textsSwitchOn = nullptr;

// Development tool: collects the texts of interface subtrees into a file of candidate rows of
// the language table, one line per distinct text, for translators to fill in the Chinese
// column. It writes only while its switch is on (`textsSwitchOn`, the language manager's
// `printTextArrr`). Its operations
// are static; nothing in the game calls them on its own (the runner's collect-texts does).
//
// A line: {"1.0","","TEXT"}, with the text exactly as the label holds it.
class FileManager : public engine::Behaviour<FileManager> {
  public:
    static constexpr const char* kTypeName = "FileManager";
    static constexpr const char* kDefaultPath = "E:/languageconfig.txt";

    // Texts already collected in this run (values always empty); never cleared.
    static inline std::map<std::string, std::string> addht;
    // Where the lines go; a setting, the fixed development path unless changed.
    static inline std::string outputPath = kDefaultPath;

    // The output path may hold a regular file, a link to one, or nothing; anything else (a
    // folder, a FIFO, a device, a link to one of them or to nothing) is no earlier text file:
    // it is refused with a clear error and left alone.

    // Why the tool would refuse to write at `path` (it holds no earlier text file), or empty.
    static std::string outputProblem(const std::string& path);

    // Starts a new output: deletes the output file if it exists (through a link, the file it
    // names starts empty and the link stays). A refusal is logged to `gopart`'s engine.
    static void addRootText(engine::SceneObject* gopart);
    // Collects the texts of `gopart` and everything under it, active or not.
    static void partText(engine::SceneObject* gopart);
    // True when the whole text is an optional sign, digits, at most one point and digits
    // (any Unicode decimal digit); so also for "", "+" and ".".
    static bool IsNumeric(std::string_view value);
    // Appends `Strings` and a line ending to the file at `Path` when the switch is on; a new or
    // empty file first gets the UTF-8 byte-order mark. The longer text goes to a temporary
    // beside the file, flushed and renamed over it, so the file is always whole. False, with
    // the reason in `error`, when the path is refused or the file system fails; true otherwise
    // (also when nothing was to be written).
    static bool WriteFile(const std::string& Path, const std::string& Strings,
                          std::string* error = nullptr);

    // The candidate row of one text.
    static std::string row(std::string_view text);
};

}  // namespace tools
