#pragma once
// The question asked before quitting while long work runs, as a glass alert in either palette of the desktop: the
// question is its window title and its bold headline over the explanation, and the alert is wide enough for a
// window manager's title bar to show the whole question beside its buttons; "Keep Running" is the default and the
// answer to Escape.

#include <QMessageBox>

#include "DrevonApp/App/ShellPlatform.hpp"

namespace drevon::app {

class QuitQuestionAlert final : public QMessageBox {
public:
    explicit QuitQuestionAlert(const QuitQuestion& question, QWidget* parent = nullptr);

    QAbstractButton* keepRunningButton() const { return keepRunning_; }
    QAbstractButton* stopAndQuitButton() const { return stopAndQuit_; }

private:
    QAbstractButton* keepRunning_;
    QAbstractButton* stopAndQuit_;
};

}  // namespace drevon::app
