#include "VyraKit/Localization/BilingualCaseError.hpp"

#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {

std::string BilingualText::localized() const {
    if (!translated) return en;
    return vyraText(en, tr, std::nullopt, VyraLanguage::current());
}

}  // namespace vyra
