#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "VyraKit/Localization/VyraLocalizationPack.hpp"

namespace vyra {

// The JSON text of a pack file, decompressed when its last extension is "lzfse" in any letter case.
// Throws std::system_error when the file cannot be read and LzfseDecodeError when it cannot be
// decompressed.
std::string readLanguagePackFile(const std::filesystem::path& file);

// A pack text in its full form, or absent when it is not one.
std::optional<VyraLocalizationPack> decodeFullPack(const std::string& text);
// A pack text in its flat form (one object of string values), or absent when it is not one.
std::optional<std::map<std::string, std::string>> decodeFlatPack(const std::string& text);

}  // namespace vyra
