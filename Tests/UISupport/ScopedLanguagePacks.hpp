#pragma once
// Language packs with a text of their own for the given languages while it lives, in a folder registered with the
// shared text store; the store forgets them when it ends.

#include <initializer_list>
#include <string>

#include "Support/TempDir.hpp"

namespace testsupport {

class ScopedLanguagePacks {
public:
    explicit ScopedLanguagePacks(std::initializer_list<std::string> codes);
    ~ScopedLanguagePacks();
    ScopedLanguagePacks(const ScopedLanguagePacks&) = delete;
    ScopedLanguagePacks& operator=(const ScopedLanguagePacks&) = delete;

private:
    TempDir folder_{"language-packs"};
};

}  // namespace testsupport
