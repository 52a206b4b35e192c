/*
 * Builds a styled warning box over the active window, shows it and returns at once. The returned
 * pointer holds only until the alert closes, because closing deletes it.
 */
#include "VyraKit/Design/VyraGlassAlert.hpp"

#include <QApplication>
#include <QMessageBox>

#include "VyraKit/Design/VyraGlassStyleSheets.hpp"

namespace vyra {

QMessageBox* vyraShowGlassAlert(const std::string& title, const std::string& text, const QString& objectName) {
    auto* alert = new QMessageBox(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(title),
                                  QMessageBox::Ok, QApplication::activeWindow());
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(QString::fromStdString(text));
    vyraStyleGlassAlert(alert);
    // This measures the window title, so it has to follow the constructor that sets it.
    vyraKeepAlertTitleWhole(alert);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setObjectName(objectName);
    // open() does not wait for an answer, unlike exec().
    alert->open();
    return alert;
}

}  // namespace vyra
