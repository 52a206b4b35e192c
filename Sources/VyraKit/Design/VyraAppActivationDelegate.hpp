#pragma once
// A ready-made start and reopen handler for kit applications without launch logic of their own. At
// launch it logs one lifecycle line and brings the main window forward; when the user starts the
// application again (a later start hands over through the single-instance socket), it brings the main
// window forward, or, when no window is visible, announces that the main window should be reopened.

#include <QObject>

class QWidget;

namespace vyra {

class VyraAppActivationDelegate : public QObject {
    Q_OBJECT
public:
    explicit VyraAppActivationDelegate(QObject* parent = nullptr);

    void applicationDidFinishLaunching();
    // Always true: the standard reopen handling carries on.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    // The first top-level window that can be a main window (not a tool panel, popup or dialog), restored
    // when minimised, made active and raised. Nothing when there is none.
    static void bringStudioWindowToFront();
    // Whether any such window is visible.
    static bool hasVisibleWindows();

    // The process's one announcer of "com.brantovel.reopenStudioWindow".
    static VyraAppActivationDelegate& notifications();

signals:
    // Reopen with no visible window: an application that wants its main window back makes it here.
    void reopenStudioWindow();
};

// The lifecycle line of a launch: "<name> v<version> (<build>) launched (<operating system>)".
std::string launchLogMessage(const std::string& appName, const std::string& shortVersion,
                             const std::string& buildNumber, const std::string& operatingSystem);

}  // namespace vyra
