#pragma once
// The text a toast shows for an error an engine threw: its own description in the interface language in effect
// where it has one, else its own text.

#include <exception>
#include <filesystem>
#include <string>

#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

std::string engineErrorText(const std::exception& error);

// A file that could not be saved, with the system's reason in the language.
std::string savingErrorText(const std::filesystem::path& file, const std::exception& error,
                            vyra::VyraLanguage language);

}  // namespace drevon::app
