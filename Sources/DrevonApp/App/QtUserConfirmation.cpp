#include "DrevonApp/App/QtUserConfirmation.hpp"

#include <QMessageBox>
#include <QPushButton>

namespace drevon::app {

bool QtUserConfirmation::confirm(const std::string& message, const std::string& acceptLabel,
                                 const std::string& cancelLabel) {
    QMessageBox box(QMessageBox::Question, {}, QString::fromStdString(message));
    // The message may name paths that came from outside.
    box.setTextFormat(Qt::PlainText);
    auto* accept = box.addButton(QString::fromStdString(acceptLabel), QMessageBox::AcceptRole);
    box.setDefaultButton(box.addButton(QString::fromStdString(cancelLabel), QMessageBox::RejectRole));
    box.exec();
    return box.clickedButton() == accept;
}

}  // namespace drevon::app
