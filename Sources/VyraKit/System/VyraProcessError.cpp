/*
 * Builds the errors through named factories over one private constructor. A single text field
 * serves two cases, holding the tool's name or its standard error, so its meaning depends on the
 * case.
 */
#include "VyraKit/System/VyraProcessError.hpp"
#include "HostPlatform/UnicodeText.hpp"

#include <fmt/format.h>

#include <utility>

#include "VyraKit/Localization/TextNormalization.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {

VyraProcessError::VyraProcessError(Case errorCase, std::string text, std::int32_t code)
    : case_(errorCase), text_(std::move(text)), code_(code) {
    // what() is noexcept and returns a bare pointer, so the English text is built once and kept in
    // the object. This must follow the initializers, since description() reads the case, text and
    // code.
    english_ = description(true);
}

VyraProcessError VyraProcessError::binaryNotFound(std::string name) {
    return VyraProcessError(Case::binaryNotFound, std::move(name), 0);
}

VyraProcessError VyraProcessError::nonZeroExit(std::int32_t code, std::string stderr) {
    return VyraProcessError(Case::nonZeroExit, std::move(stderr), code);
}

VyraProcessError VyraProcessError::cancelled() { return VyraProcessError(Case::cancelled, {}, 0); }

std::string VyraProcessError::localizedDescription() const { return description(false); }

std::string VyraProcessError::description(bool english) const {
    const auto pick = [&](const std::string& en, const std::string& tr) {
        // The current language is looked up on each localized call, so a language switch shows in
        // errors that already exist.
        return english ? en : vyraText(en, tr, std::nullopt, VyraLanguage::current());
    };
    switch (case_) {
        case Case::binaryNotFound:
            return pick(fmt::format("Required executable '{}' was not found.", text_),
                        fmt::format("Gerekli '{}' aracı bulunamadı.", text_));
        case Case::nonZeroExit: {
            // The tool's own words in every language; the fallback text exists only in English.
            std::string trimmed = host::trimmingWhitespaceAndNewlines(text_);
            // With code 2 and only blank lines on standard error, the result is "Process exited
            // with code 2."
            if (trimmed.empty()) return fmt::format("Process exited with code {}.", code_);
            return trimmed;
        }
        case Case::cancelled:
            return pick("Operation cancelled.", "İşlem iptal edildi.");
    }
    return {};
}

}  // namespace vyra
