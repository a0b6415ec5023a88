#pragma once
#include <array>
#include <cstddef>
#include <string_view>

namespace language {

// The game's only store of translations: each interface text in Chinese (column 1) and in
// English (column 2), with the row's version tag "1.0" in column 0. The columns are the
// language types (1 Chinese, 2 English), so a lookup indexes them directly. Texts are UTF-8
// and compared whole and exactly. Rows are scanned from the top and the first equal one wins.
//
// A new text of the interface is one line of the table in language_config.cpp; the text
// collection tool (FileManager) writes such lines with the Chinese column left empty.
class LanguageConfig {
  public:
    using Row = std::array<std::string_view, 3>;
    LanguageConfig() = delete;

    static const Row languageArray[];
    static const std::size_t rowCount;

    // The first row whose `column` holds `text`, or nothing. Column 0 is never searched.
    static const Row* find(const Row* rows, std::size_t count, int column, std::string_view text);
};

}  // namespace language
