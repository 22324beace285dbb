// The visible texts of the menu bar in English and French, by label key.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace ordovan::menu {

// Label key to text, for one language. The texts are constants of the program.
using LabelTable = std::map<std::string_view, std::string_view>;

// English for exactly "en"; French for every other code, "EN" and "" included.
LabelTable label_table(std::string_view language);

// The table's text for the key, or the key itself when the table lacks it.
std::string menu_label(const LabelTable& table, std::string_view key);

}  // namespace ordovan::menu
