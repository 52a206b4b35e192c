#pragma once
// The kit's screen about an application's own build: the running version, the release history of the
// bundle's release log, and the newest entries of the runtime log with filter, refresh, copy, reveal and
// clear. In a sheet (with a close action) it draws its own ground and a header row; embedded in a
// settings screen it shows only its three cards.

#include <QWidget>
#include <functional>
#include <memory>

#include "VyraKit/Design/VyraProductPalette.hpp"
#include "VyraKit/Design/VyraVersionLogsState.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"
#include "VyraKit/System/VyraAppVersion.hpp"

class QLabel;
class QVBoxLayout;

namespace vyra {

class VyraButton;

class VyraVersionAndLogsView : public QWidget {
    Q_OBJECT
public:
    VyraVersionAndLogsView(std::string appName, VyraAppVersion version, std::shared_ptr<VyraAppLogger> logger,
                           VyraProductPalette palette, VyraLanguage language,
                           std::vector<VyraReleaseLogRecord> fallbackReleases, std::function<void()> onClose = {},
                           VyraVersionLogsState::ReleaseSource releases = {},
                           VyraVersionLogsState::Clipboard clipboard = {}, QWidget* parent = nullptr);

    VyraVersionLogsState& state() { return state_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString text(const char* en, const char* tr) const;
    QWidget* headerRow();
    QWidget* versionCard();
    QWidget* releaseCard();
    QWidget* logCard();
    QWidget* logToolbar();
    QWidget* levelPicker();
    void showLists();

    std::string appName_;
    VyraAppVersion version_;
    VyraProductPalette palette_;
    VyraLanguage language_;
    std::function<void()> onClose_;
    VyraVersionLogsState state_;
    QWidget* ground_ = nullptr;
    QVBoxLayout* releaseList_ = nullptr;
    QVBoxLayout* logList_ = nullptr;
    VyraButton* copyButton_ = nullptr;
    std::vector<VyraButton*> levelSegments_;
};

}  // namespace vyra
