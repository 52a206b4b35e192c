#pragma once
// The studio window: made on the first show and kept for the rest of the run, so a closed window comes back as
// it was. Closing it stops live sampling and nothing else; its frame is kept for the next start.

#include <memory>

#include "DrevonApp/App/ShellPlatform.hpp"

class QWidget;

namespace drevon::app {

class MainRedidIvuzuvView;

inline constexpr const char* studioWindowFrameKey = "com.brantovel.drevon.studioWindow";

class RedidIvuzuvWindowController final : public StudioWindowHost {
public:
    explicit RedidIvuzuvWindowController(RedidIvuzuvViewModel& viewModel);
    ~RedidIvuzuvWindowController() override;

    // Makes the window on first use, un-minimises it, brings it to the front and gives it the keyboard.
    void show() override;

    // None before the first show.
    QWidget* window() const;
    MainRedidIvuzuvView* mainView() const { return mainView_; }

private:
    QWidget* ensureWindow();

    RedidIvuzuvViewModel& viewModel_;
    std::unique_ptr<QWidget> window_;
    MainRedidIvuzuvView* mainView_ = nullptr;
};

}  // namespace drevon::app
