/*
 * Puts the window, its menu and a tray on screen over a view model that the caller must keep
 * alive.
 */
#include "StudioSupport/ShownStudio.hpp"

#include <QApplication>

#include <memory>

#include "DrevonApp/App/DrevonMainMenu.hpp"
#include "DrevonApp/App/TrayPresence.hpp"

namespace testsupport {
namespace {

class PresentTray final : public drevon::app::TrayPresence {
public:
    // Reports a tray whatever the desktop offers.
    PresentTray() : TrayPresence(true) {}
};

}  // namespace

ShownStudio::ShownStudio(drevon::app::RedidIvuzuvViewModel& viewModel)
    : menu(drevon::app::drevonMainMenu(viewModel, [] {})),
      window(viewModel, &menu),
      tray(viewModel, [] {}, std::make_unique<PresentTray>()) {
    window.show();
    window.window()->resize(1260, 800);
    settleStudio();
}

void settleStudio() {
    for (int pass = 0; pass < 3; ++pass) {
        // processEvents() does not carry out deferred deletions, so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

}  // namespace testsupport
