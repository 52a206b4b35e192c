#include "DrevonApp/App/QuitQuestionAlert.hpp"

#include <QFontMetrics>
#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>

#include "VyraKit/Design/VyraGlassStyleSheets.hpp"
#include "VyraKit/Design/VyraMenuText.hpp"

namespace drevon::app {

QuitQuestionAlert::QuitQuestionAlert(const QuitQuestion& question, QWidget* parent)
    : QMessageBox(QMessageBox::Warning, QString::fromStdString(question.message),
                  QString::fromStdString(question.message), QMessageBox::NoButton, parent) {
    setTextFormat(Qt::PlainText);
    setInformativeText(QString::fromStdString(question.informativeText));
    keepRunning_ = addButton(vyra::vyraMenuText(question.keepRunningTitle), QMessageBox::RejectRole);
    stopAndQuit_ = addButton(vyra::vyraMenuText(question.stopAndQuitTitle), QMessageBox::AcceptRole);
    setDefaultButton(static_cast<QPushButton*>(keepRunning_));
    setEscapeButton(keepRunning_);
    vyra::vyraStyleGlassAlert(this);
    // The alert sizes itself to its content; a row as wide as the title in a bold title-bar font keeps it from
    // being narrower than the title bar needs.
    auto titleFont = font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + titleBarButtonsWidth;
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
}

}  // namespace drevon::app
