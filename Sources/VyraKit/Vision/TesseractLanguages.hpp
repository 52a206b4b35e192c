#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vyra {

// The Tesseract language names ("eng+tur") for recognition language codes ("en-US", "tr", "zh-Hant"). A code
// without a known language is taken as a Tesseract name as it stands; no codes mean English.
std::string tesseractLanguages(const std::vector<std::string>& codes);

}  // namespace vyra
