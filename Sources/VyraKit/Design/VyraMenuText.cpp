#include "VyraKit/Design/VyraMenuText.hpp"

namespace vyra {

QString vyraMenuText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).replace('&', "&&");
}

}  // namespace vyra
