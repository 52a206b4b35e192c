#pragma once
// A warning said beside the window that asked, without holding up the caller: a glass alert whose title is also its
// headline, wide enough for a title bar to show the whole title, gone once dismissed.

#include <QString>

#include <string>

class QMessageBox;

namespace vyra {

QMessageBox* vyraShowGlassAlert(const std::string& title, const std::string& text, const QString& objectName);

}  // namespace vyra
