#pragma once
// The line rewrites of the build identity tool, on text alone: what the tool does to a
// manifest's or a project settings file's lines, with the lines it left and why, and the
// values that found no place. Nothing here touches a file.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// What one or more rewrites of a text made of it.
struct RewriteReport {
    struct Note {
        std::size_t line;  // 1-based
        std::string text;
    };
    std::vector<Note> notes;  // lines that name a marker and were left, and why
    // The markers that found no line to take their value.
    std::vector<std::string> unplaced;
};

// Manifest-style rewrite of one marker, on every line that holds it where it counts: as an
// attribute's name (`NAME="`) when the value prefix is a lone quote, otherwise as an entry's
// name, the whole value of an attribute (`android:name="NAME"`), with the value prefix after it.
// The first value after that marker (between the prefix and the next `end`) becomes `value`.
// Returns how many lines took the value; the others that name the marker are noted.
std::size_t rewriteManifestLines(std::vector<std::string>& lines, std::string_view marker,
                                 std::string_view prefix, std::string_view end,
                                 std::string_view value, RewriteReport& report);

// The line with the first value after the marker's first counting place replaced, or nothing
// when the marker does not count on it or has no value there.
std::optional<std::string> rewriteManifestLine(std::string_view line, std::string_view marker,
                                               std::string_view prefix, std::string_view end,
                                               std::string_view value);

// Settings-style rewrite of one marker: every line whose key is the marker (`NAME: `, at the
// marker's own indentation when it has one) gets `value` (already in the file's form, see
// settingsScalar) after the separator, in place of the old value: a quoted scalar whole, or
// the text up to the next separator. A key "    Android" is rewritten only on the line right
// below one naming applicationIdentifier. Returns how many lines took the value.
std::size_t rewriteSettingsLines(std::vector<std::string>& lines, std::string_view marker,
                                 std::string_view separator, std::string_view value,
                                 RewriteReport& report);

// The manifest's three rewrites in order, each on the lines the one before made: the package
// name, the analytics key, every orientation (portrait, or sensorLandscape). A marker that
// found no line is named in the report's `unplaced`.
void applyManifestIdentity(std::vector<std::string>& lines, std::string_view packageName,
                           std::string_view analyticsKey, bool landscape, RewriteReport& report);
// The settings' five in order: company, product name, the Android application id, version name
// "1.0" and version code "1". The values are given as they should read back (settingsScalar
// puts them in the file's form).
void applySettingsIdentity(std::vector<std::string>& lines, std::string_view gameName,
                           std::string_view company, std::string_view applicationId,
                           RewriteReport& report);

// The same on a file's bytes; the result is the new text as written.
std::string rewriteManifestText(std::string_view bytes, std::string_view packageName,
                                std::string_view analyticsKey, bool landscape,
                                RewriteReport& report);
std::string rewriteSettingsText(std::string_view bytes, std::string_view gameName,
                                std::string_view company, std::string_view applicationId,
                                RewriteReport& report);

// Why `id` is not an Android application id (at least two segments joined by '.', each a
// letter followed by letters, digits or '_'), or nothing when it is one.
std::optional<std::string> applicationIdProblem(std::string_view id);

// `value` as a settings file's YAML carries it so that it reads back as `value`: plain where
// plain text means the same, otherwise in single quotes. Nothing, with the reason in
// `problem`, for a value no single line can carry (empty, a line break or another control
// character, text that is not UTF-8).
std::optional<std::string> settingsScalar(std::string_view value, std::string* problem);

}  // namespace tools
