/*
 * Resolves a command name to whatever would take it at this moment, then either reports that or
 * runs it. Edit commands are looked up as slots on the focused widget. The rest are turned into a
 * callable, and an empty callable means nobody takes the command. Asking and sending share the
 * same lookup, so a menu item's state agrees with what sending would do while focus and windows
 * stay the same.
 */
#include "VyraKit/Design/VyraResponderChain.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "VyraKit/Design/VyraApplicationTermination.hpp"

namespace vyra::VyraResponderChain {
namespace {

// Edit commands are slots of the same name, without the colon, on the focused widget.
constexpr std::array<std::string_view, 6> editSelectors = {"undo:", "redo:", "cut:", "copy:", "paste:", "selectAll:"};

bool isEditSelector(std::string_view selector) {
    return std::find(editSelectors.begin(), editSelectors.end(), selector) != editSelectors.end();
}

// Drops the last character, "copy:" becoming "copy", so the selector must not be empty. Callers
// check it against the edit list first.
QByteArray slotName(std::string_view selector) {
    return QByteArray(selector.data(), static_cast<qsizetype>(selector.size() - 1));
}

// Qt looks methods up by full signature, hence the added "()". Only the slot's presence counts: a
// text field with nothing selected still takes "copy:".
bool hasSlot(const QObject* object, const QByteArray& name) {
    return object && object->metaObject()->indexOfMethod(name + "()") >= 0;
}

// The application's own windows that are on screen or minimized.
QWidgetList shownWindows() {
    QWidgetList windows;
    for (auto* widget : QApplication::topLevelWidgets()) {
        // Popups and tool tips are top-level widgets too, but must not be minimized or raised as
        // if they were windows of their own.
        if (widget->isWindow() && (widget->isVisible() || widget->isMinimized()) &&
            widget->windowType() != Qt::Popup && widget->windowType() != Qt::ToolTip) {
            windows.push_back(widget);
        }
    }
    return windows;
}

// What each window command does to the windows; absent for a command no window takes.
std::function<void()> windowCommand(std::string_view selector) {
    auto* active = QApplication::activeWindow();
    if (selector == "performMiniaturize:" && active) return [active] { active->showMinimized(); };
    if (selector == "performClose:" && active) return [active] { active->close(); };
    // Handled before the window list is read, so quitting works with no window shown.
    if (selector == "terminate:") return [] { VyraApplicationTermination::requestTermination(); };
    // The list holds plain pointers taken now, so the returned command must be run at once and not
    // stored, or a window could be gone by then.
    const auto windows = shownWindows();
    if (windows.isEmpty()) return {};
    // Hiding the application minimizes its windows, so it stays reachable from the task bar.
    if (selector == "hide:") return [windows] { for (auto* window : windows) window->showMinimized(); };
    if (selector == "unhideAllApplications:") {
        return [windows] {
            for (auto* window : windows) {
                // Windows that are not minimized are left alone, since showNormal would also take
                // them out of the maximized state.
                if (window->isMinimized()) window->showNormal();
            }
        };
    }
    if (selector == "arrangeInFront:") return [windows] { for (auto* window : windows) window->raise(); };
    return {};
}

}  // namespace

bool isTextInputFocused() {
    // With no focus the pointer is null, each cast gives null and the answer is false.
    const auto* focused = QApplication::focusWidget();
    return qobject_cast<const QLineEdit*>(focused) || qobject_cast<const QTextEdit*>(focused) ||
           qobject_cast<const QPlainTextEdit*>(focused);
}

bool canSend(std::string_view selector) {
    if (isEditSelector(selector)) return hasSlot(QApplication::focusWidget(), slotName(selector));
    // Builds the command without running it, so asking changes nothing.
    return static_cast<bool>(windowCommand(selector));
}

bool send(std::string_view selector) {
    if (isEditSelector(selector)) {
        auto* focused = QApplication::focusWidget();
        const auto name = slotName(selector);
        // invokeMethod wants the bare name, unlike the lookup in hasSlot.
        return hasSlot(focused, name) && QMetaObject::invokeMethod(focused, name.constData());
    }
    const auto command = windowCommand(selector);
    if (command) command();
    return static_cast<bool>(command);
}

}  // namespace vyra::VyraResponderChain
