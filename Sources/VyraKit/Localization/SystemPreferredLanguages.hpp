#pragma once

#include <string>
#include <vector>

namespace vyra {

// The user's preferred locale tags, most preferred first, as the environment gives them to message
// catalogues: the entries of LANGUAGE, then the locale in effect for messages (LC_ALL, else
// LC_MESSAGES, else LANG). Code sets and modifiers are stripped ("de_DE.UTF-8@euro" → "de_DE");
// the C and POSIX locales name no language and are left out.
std::vector<std::string> systemPreferredLanguages();

}  // namespace vyra
