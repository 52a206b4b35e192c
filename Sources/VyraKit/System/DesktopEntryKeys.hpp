#pragma once
// Reading freedesktop key files: a desktop entry (.desktop file), a MIME list (mimeapps.list).

#include <istream>
#include <map>
#include <string>
#include <string_view>

namespace vyra {

// The keys of the group headed `header` ("[Default Applications]") with their values, trimmed; a key given twice
// keeps its first value.
std::map<std::string, std::string> keyFileGroup(std::istream& in, std::string_view header);

// The keys of the entry's [Desktop Entry] group.
std::map<std::string, std::string> desktopEntryKeys(std::istream& in);

}  // namespace vyra
