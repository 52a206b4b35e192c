#pragma once
// The version capsule of a window header: it names the version (and the build in its tooltip), opens the
// version-and-logs screen in a sheet of at least 720 × 560 points when clicked, and can carry the compact
// feedback button beside it.

#include <QWidget>
#include <memory>

#include "VyraKit/Design/VyraProductPalette.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"
#include "VyraKit/System/VyraAppLogger.hpp"
#include "VyraKit/System/VyraAppVersion.hpp"

class QAbstractButton;
class QDialog;

namespace vyra {

class VyraVersionBadgeButton : public QWidget {
    Q_OBJECT
public:
    // Without a logger, the shared logger of `appName` is shown.
    VyraVersionBadgeButton(std::string appName, VyraAppVersion version, std::shared_ptr<VyraAppLogger> logger,
                           VyraProductPalette palette, VyraLanguage language, bool showBuild,
                           bool showFeedbackButton, QWidget* parent = nullptr);

    QAbstractButton* badgeButton() const { return badge_; }
    // The sheet while it is presented; null otherwise.
    QDialog* sheet() const;
    const std::shared_ptr<VyraAppLogger>& logger() const { return logger_; }

    // "Version v1.0.0 (100) — Click to view Release History & Logs", in the language.
    static std::string tooltipText(const VyraAppVersion& version, VyraLanguage language);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void presentSheet();

    std::string appName_;
    VyraAppVersion version_;
    std::shared_ptr<VyraAppLogger> logger_;
    VyraProductPalette palette_;
    VyraLanguage language_;
    QAbstractButton* badge_;
    QDialog* sheet_ = nullptr;
};

}  // namespace vyra
