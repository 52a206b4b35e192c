/*
 * Builds a fresh modal box for each question and reduces the answer to one bool.
 */
#include "DrevonApp/App/QtUserConfirmation.hpp"

#include <QMessageBox>
#include <QPushButton>

#include "VyraKit/Design/VyraGlassStyleSheets.hpp"
#include "VyraKit/Design/VyraMenuText.hpp"

namespace drevon::app {

bool QtUserConfirmation::confirm(const std::string& message, const std::string& acceptLabel,
                                 const std::string& cancelLabel) {
    QMessageBox box(QMessageBox::Question, {}, QString::fromStdString(message));
    // The message may name paths that came from outside.
    box.setTextFormat(Qt::PlainText);
    auto* accept = box.addButton(vyra::vyraMenuText(acceptLabel), QMessageBox::AcceptRole);
    // Cancel is the default button, so pressing Enter without reading does not accept.
    box.setDefaultButton(box.addButton(vyra::vyraMenuText(cancelLabel), QMessageBox::RejectRole));
    vyra::vyraStyleGlassAlert(&box);
    box.exec();
    // Compared by pointer with the accept button, so Escape or closing the box counts as a
    // refusal.
    return box.clickedButton() == accept;
}

}  // namespace drevon::app
