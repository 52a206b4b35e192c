/*
 * Shows the version badge as a button that opens the version and logs view in a window-modal
 * sheet. A click reaches `presentSheet`, which allows one sheet at a time and forgets it when the
 * dialog is destroyed. While the sheet is visible, an event filter on the parent window hands
 * activation back to it.
 */
#include "VyraKit/Design/VyraVersionBadgeButton.hpp"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>

#include "VyraKit/Design/VyraFeedbackButton.hpp"
#include "VyraKit/Design/VyraVersionAndLogsView.hpp"
#include "VyraKit/Design/VyraVersionBadge.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {

namespace {

constexpr QSize kSheetMinimum(720, 560);

// The badge as a plain button.
class BadgeButton : public QAbstractButton {
public:
    // The badge is a child that covers the whole button, so it has to let mouse events through;
    // otherwise it would receive the clicks itself.
    BadgeButton(VyraAppVersion version, bool showBuild) : badge_(new VyraVersionBadge(std::move(version), showBuild, this)) {
        // Comes before `setGeometry`, because `rect()` has to have its final size by then.
        setFixedSize(badge_->sizeHint());
        badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
        badge_->setGeometry(rect());
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return badge_->sizeHint(); }

protected:
    // Required, since the base class leaves it pure virtual; empty, since the child badge paints
    // itself.
    void paintEvent(QPaintEvent*) override {}

private:
    VyraVersionBadge* badge_;
};

}  // namespace

std::string VyraVersionBadgeButton::tooltipText(const VyraAppVersion& version, VyraLanguage language) {
    const auto shown = version.detailedDisplay();
    return vyraText("Version " + shown + " — Click to view Release History & Logs",
                    "Sürüm " + shown + " — Sürüm Geçmişi ve Logları görmek için tıklayın", std::nullopt, language);
}

// A null logger is replaced by the shared one for this app name, and the sheet's view later gets
// the same logger.
VyraVersionBadgeButton::VyraVersionBadgeButton(std::string appName, VyraAppVersion version,
                                               std::shared_ptr<VyraAppLogger> logger, VyraProductPalette palette,
                                               VyraLanguage language, bool showBuild, bool showFeedbackButton,
                                               QWidget* parent)
    : QWidget(parent),
      appName_(std::move(appName)),
      version_(std::move(version)),
      logger_(logger ? std::move(logger) : VyraAppLogger::shared(appName_)),
      palette_(palette),
      language_(language),
      badge_(new BadgeButton(version_, showBuild)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    badge_->setToolTip(QString::fromStdString(tooltipText(version_, language_)));
    layout->addWidget(badge_, 0, Qt::AlignVCenter);
    if (showFeedbackButton) {
        layout->addWidget(new VyraFeedbackButton(appName_, version_, VyraFeedbackKind::feature, language_,
                                                 VyraFeedbackButtonStyle::compactIcon, std::nullopt),
                          0, Qt::AlignVCenter);
    }
    connect(badge_, &QAbstractButton::clicked, this, &VyraVersionBadgeButton::presentSheet);
}

QDialog* VyraVersionBadgeButton::sheet() const { return sheet_; }

void VyraVersionBadgeButton::presentSheet() {
    // A further click while a sheet exists does nothing.
    if (sheet_ != nullptr) return;
    // Made anew on every presentation, so its filter, lists and copy label start afresh.
    sheet_ = new QDialog(window());
    // Closing deletes the dialog with its view, which triggers the `destroyed` handler below;
    // without that deletion `sheet_` would stay set and no second sheet could open.
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->setWindowModality(Qt::WindowModal);
    sheet_->setMinimumSize(kSheetMinimum);
    auto* layout = new QVBoxLayout(sheet_);
    layout->setContentsMargins(0, 0, 0, 0);
    // Turns null when the dialog is destroyed, so the view's close action never reaches a deleted
    // dialog.
    QPointer<QDialog> dialog = sheet_;
    layout->addWidget(new VyraVersionAndLogsView(appName_, version_, logger_, palette_, language_, {},
                                                 [dialog] { if (dialog) dialog->close(); }));
    // With `this` as context the connection ends with the button, so the handler does not write to
    // a deleted object.
    connect(sheet_, &QObject::destroyed, this, [this] { sheet_ = nullptr; });
    sheet_->resize(kSheetMinimum);
    // Runs at each presentation, yet events are not filtered twice: Qt moves a filter that is
    // already installed instead of adding it again.
    window()->installEventFilter(this);
    sheet_->show();
}

bool VyraVersionBadgeButton::eventFilter(QObject* watched, QEvent* event) {
    // A click on the window under the sheet makes that window the active one, where the sheet's keys (Escape) are
    // not heard: as a sheet attached to its window, the sheet takes the activation back.
    if (watched == window() && event->type() == QEvent::WindowActivate && sheet_ != nullptr && sheet_->isVisible()) {
        sheet_->activateWindow();
        sheet_->raise();
    }
    // The activation event is not swallowed; the window still handles it.
    return QWidget::eventFilter(watched, event);
}

}  // namespace vyra
