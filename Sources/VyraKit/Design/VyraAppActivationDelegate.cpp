/*
 * Launch and reopen both end in picking one top-level window and raising it, while a process-wide
 * object carries the signal for a reopen with nothing visible. Launch logs at once but raises the
 * window from a timer, so it needs a running event loop. The reopen handler does not look at the
 * windows itself; it relies on the flag it is given, which hasVisibleWindows can supply.
 */
#include "VyraKit/Design/VyraAppActivationDelegate.hpp"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include "HostPlatform/Bundle.hpp"
#include "HostPlatform/HostFacts.hpp"
#include "VyraKit/Cloud/VyraFeedbackService.hpp"
#include "VyraKit/System/VyraAppLogger.hpp"
#include "VyraKit/System/VyraAppVersion.hpp"

namespace vyra {

namespace {

QWidget* mainWindowCandidate() {
    for (auto* widget : QApplication::topLevelWidgets()) {
        // The cast is needed besides the type check, because a dialog can be given plain window
        // flags. Hidden windows qualify too.
        if (widget->windowType() == Qt::Window && qobject_cast<QDialog*>(widget) == nullptr) return widget;
    }
    return nullptr;
}

}  // namespace

std::string launchLogMessage(const std::string& appName, const std::string& shortVersion,
                             const std::string& buildNumber, const std::string& operatingSystem) {
    return appName + " v" + shortVersion + " (" + buildNumber + ") launched (" + operatingSystem + ")";
}

VyraAppActivationDelegate::VyraAppActivationDelegate(QObject* parent) : QObject(parent) {}

VyraAppActivationDelegate& VyraAppActivationDelegate::notifications() {
    // Created on first use and never deleted. Listeners must connect to this object, since the
    // reopen signal is emitted from it and not from the delegate that handled the reopen.
    static auto* announcer = new VyraAppActivationDelegate;
    return *announcer;
}

void VyraAppActivationDelegate::applicationDidFinishLaunching() {
    const auto& bundle = host::Bundle::main();
    const auto name = VyraFeedbackService::resolvedCurrentAppName(bundle, "");
    const auto version = VyraAppVersion::current(bundle, "1.0.0", "100");
    VyraAppLogger::shared(name)->log(
        VyraLogLevel::info, "lifecycle",
        launchLogMessage(name, version.shortVersion, version.buildNumber, host::operatingSystemText()));
    // With this delegate as context, the call is dropped if the delegate is destroyed within the
    // 100 ms.
    QTimer::singleShot(100, this, [] { bringStudioWindowToFront(); });
}

bool VyraAppActivationDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (hasVisibleWindows) {
        bringStudioWindowToFront();
    } else {
        emit notifications().reopenStudioWindow();
    }
    return true;
}

void VyraAppActivationDelegate::bringStudioWindowToFront() {
    auto* window = mainWindowCandidate();
    if (window == nullptr) return;
    // Restoring comes first because show() alone leaves a minimised window minimised.
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

bool VyraAppActivationDelegate::hasVisibleWindows() {
    for (auto* widget : QApplication::topLevelWidgets()) {
        // Everything but tooltips and popups counts, so a visible dialog alone makes this true.
        if (widget->isVisible() && widget->windowType() != Qt::ToolTip && widget->windowType() != Qt::Popup) {
            return true;
        }
    }
    return false;
}

}  // namespace vyra
