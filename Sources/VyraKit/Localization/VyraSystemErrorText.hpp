#pragma once
// The reason of a system error told in the interface language: the system's own words (strerror) are English
// whatever the session, so the errors a user meets when saving, reading or opening have words of their own here.

#include <string>

#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra {

// The reason for an errno value in the language; an error without words of its own here keeps the system's.
std::string vyraSystemErrorText(int errnoCode, VyraLanguage language);

// The system's own words for an error (as strerror gave them) in the language; words of no error known here are
// kept as they are.
std::string vyraSystemMessageText(const std::string& systemMessage, VyraLanguage language);

}  // namespace vyra
