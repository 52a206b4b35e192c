#pragma once
// Reading a freedesktop desktop entry (.desktop file).

#include <istream>
#include <map>
#include <string>

namespace vyra {

// The keys of the entry's [Desktop Entry] group with their values, trimmed; a key given twice keeps its first value.
std::map<std::string, std::string> desktopEntryKeys(std::istream& in);

}  // namespace vyra
