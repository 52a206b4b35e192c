#pragma once

#include <QString>

#include <string_view>

namespace vyra {

// A text shown as it stands in a menu item, a menu title or on a push button: an "&" is doubled, so Qt draws it
// instead of taking it for a mnemonic ("Send Feedback & Ideas…", "Stop & Quit").
QString vyraMenuText(std::string_view text);

// The title of a menu in a window's menu bar, which Alt and a letter opens: the first letter of the title that no
// menu before it has taken ("&Drevon", "D&iagnostics" after it); none when every letter is taken. `taken` holds
// the letters taken so far, in lower case, and gains this one.
QString vyraMenuBarTitle(std::string_view text, QString& taken);

}  // namespace vyra
