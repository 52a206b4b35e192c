#pragma once
// The studio window: made on the first show and kept for the rest of the run, so a closed window comes back as
// it was. It carries the application's menu bar (on desktops without a global one). Closing it asks the close
// handler first, then stops live sampling and nothing else; its frame is kept for the next start.

#include <functional>
#include <memory>

#include "DrevonApp/App/ShellPlatform.hpp"

class QWidget;

namespace vyra {
class VyraAppMenuController;
}

namespace drevon::app {

class MainRedidIvuzuvView;

inline constexpr const char* studioWindowFrameKey = "com.brantovel.drevon.studioWindow";

class RedidIvuzuvWindowController final : public StudioWindowHost {
public:
    // `menu`, when given, must outlive the window's first show or be gone before it; its menu bar goes into the
    // window and follows the view model's language.
    explicit RedidIvuzuvWindowController(RedidIvuzuvViewModel& viewModel, vyra::VyraAppMenuController* menu = nullptr);
    ~RedidIvuzuvWindowController() override;

    // Makes the window on first use, un-minimises it, brings it to the front and gives it the keyboard.
    void show() override;
    void setCloseRequestHandler(std::function<bool()> mayClose) override;
    // Kept for a window not made yet, and set again each time the window is shown (a window manager drops the
    // state of a window that was closed).
    void setTaskbarEntryHidden(bool hidden) override;

    // None before the first show.
    QWidget* window() const;
    MainRedidIvuzuvView* mainView() const { return mainView_; }

private:
    QWidget* ensureWindow();

    RedidIvuzuvViewModel& viewModel_;
    vyra::VyraAppMenuController* menu_;
    std::function<bool()> mayClose_;
    bool taskbarEntryHidden_ = false;
    std::unique_ptr<QWidget> window_;
    MainRedidIvuzuvView* mainView_ = nullptr;
};

}  // namespace drevon::app
