/*
 * Fills a warning box from the QuitQuestion and keeps both buttons, so the one clicked can be told
 * apart afterwards.
 */
#include "DrevonApp/App/QuitQuestionAlert.hpp"

#include <QPushButton>

#include "VyraKit/Design/VyraGlassStyleSheets.hpp"
#include "VyraKit/Design/VyraMenuText.hpp"

namespace drevon::app {

QuitQuestionAlert::QuitQuestionAlert(const QuitQuestion& question, QWidget* parent)
    : QMessageBox(QMessageBox::Warning, QString::fromStdString(question.message),
                  QString::fromStdString(question.message), QMessageBox::NoButton, parent) {
    setTextFormat(Qt::PlainText);
    setInformativeText(QString::fromStdString(question.informativeText));
    // The box owns both buttons, so these pointers are good only while the alert lives.
    keepRunning_ = addButton(vyra::vyraMenuText(question.keepRunningTitle), QMessageBox::RejectRole);
    stopAndQuit_ = addButton(vyra::vyraMenuText(question.stopAndQuitTitle), QMessageBox::AcceptRole);
    // The cast holds because addButton() with a text and a role creates a QPushButton.
    setDefaultButton(static_cast<QPushButton*>(keepRunning_));
    setEscapeButton(keepRunning_);
    vyra::vyraStyleGlassAlert(this);
    vyra::vyraKeepAlertTitleWhole(this);
}

}  // namespace drevon::app
