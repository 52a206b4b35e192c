#pragma once

#include <QString>

#include <string_view>

namespace vyra {

// A text shown as it stands in a menu item, a menu title or on a push button: an "&" is doubled, so Qt draws it
// instead of taking it for a mnemonic ("Send Feedback & Ideas…", "Stop & Quit").
QString vyraMenuText(std::string_view text);

}  // namespace vyra
