/*
 * Gives a plain widget the mouse behaviour of a title bar. A left press hands the move to the
 * window system, and a left double-click looks up the setting and minimizes, zooms or does
 * nothing. Both act on the top-level window and need its native handle; other events go to
 * QWidget.
 */
#include "VyraKit/Design/VyraWindowDragArea.hpp"

#include <QMouseEvent>
#include <QWindow>

#include "HostPlatform/UserDefaults.hpp"

namespace vyra {

VyraTitlebarDoubleClickAction titlebarDoubleClickAction(const std::optional<std::string>& setting) {
    // An absent setting equals neither string and so zooms; the comparison is case-sensitive, so
    // "minimize" zooms too.
    if (setting == "Minimize") return VyraTitlebarDoubleClickAction::minimize;
    if (setting == "None") return VyraTitlebarDoubleClickAction::none;
    return VyraTitlebarDoubleClickAction::zoom;
}

std::optional<std::string> titlebarDoubleClickSetting() {
    constexpr const char* key = "AppleActionOnDoubleClick";
    if (auto own = host::UserDefaults::standard().string(key)) return own;
    return host::UserDefaults("NSGlobalDomain").string(key);
}

VyraWindowDragArea::VyraWindowDragArea(QWidget* parent) : QWidget(parent) {}

void VyraWindowDragArea::mousePressEvent(QMouseEvent* event) {
    QWindow* handle = window()->windowHandle();
    if (event->button() != Qt::LeftButton || handle == nullptr) {
        QWidget::mousePressEvent(event);
        return;
    }
    handle->startSystemMove();
}

void VyraWindowDragArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || window()->windowHandle() == nullptr) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    QWidget* target = window();
    switch (titlebarDoubleClickAction(titlebarDoubleClickSetting())) {
        case VyraTitlebarDoubleClickAction::minimize:
            target->showMinimized();
            break;
        case VyraTitlebarDoubleClickAction::none:
            break;
        case VyraTitlebarDoubleClickAction::zoom:
            // Zoom is a toggle: a maximized window goes back to its normal size.
            if (target->isMaximized()) {
                target->showNormal();
            } else {
                target->showMaximized();
            }
            break;
    }
}

}  // namespace vyra
