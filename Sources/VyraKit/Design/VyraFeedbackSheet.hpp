#pragma once
// The kit's in-app feedback composer: the user picks what the note is about, gives an e-mail address, an
// optional name, a short title and the details, attaches up to five screenshots from the clipboard or from image
// files, and sends it all through the feedback service; a receipt card replaces the form once it has arrived.
// A host shows it in a sheet or any container of its own; the close action, when given, is offered in the
// header (and by Escape) and on the receipt card.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VyraKit/Design/VyraFeedbackSheetState.hpp"
#include "VyraKit/Design/VyraProductPalette.hpp"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;

namespace vyra {

class VyraFeedbackKindButton;
class VyraProminentButton;

class VyraFeedbackSheet : public QWidget {
    Q_OBJECT
public:
    // Without services, the desktop's and the feedback service's are used.
    VyraFeedbackSheet(std::string appName, VyraAppVersion version, VyraProductPalette palette, VyraLanguage language,
                      std::optional<std::string> baseURL, std::function<void()> onClose,
                      std::optional<VyraFeedbackSheetServices> services = std::nullopt, QWidget* parent = nullptr);

    VyraFeedbackSheetState& state() { return *state_; }

private:
    QString text(const char* en, const char* tr) const;
    QWidget* headerRow();
    QWidget* composerForm();
    QWidget* kindCard();
    QWidget* fieldsCard();
    QWidget* screenshotsCard();
    QWidget* errorBanner();
    QWidget* actionRow();
    QWidget* receiptCard();
    void showState();
    void showScreenshots();
    void showReceipt();

    std::string appName_;
    VyraAppVersion version_;
    VyraProductPalette palette_;
    VyraLanguage language_;
    std::optional<std::string> baseURL_;
    std::function<void()> onClose_;
    std::shared_ptr<VyraFeedbackSheetState> state_;

    QWidget* form_ = nullptr;
    std::vector<VyraFeedbackKindButton*> kindButtons_;
    QLineEdit* emailField_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QLineEdit* subjectField_ = nullptr;
    QPlainTextEdit* detailsEditor_ = nullptr;
    QLabel* hint_ = nullptr;
    QScrollArea* strip_ = nullptr;
    QHBoxLayout* tiles_ = nullptr;
    std::vector<host::Uuid> shownScreenshots_;
    QWidget* banner_ = nullptr;
    QLabel* bannerText_ = nullptr;
    VyraProminentButton* sendButton_ = nullptr;
    QWidget* receiptCard_ = nullptr;
    QLabel* receiptMessage_ = nullptr;
    QLabel* referenceBadge_ = nullptr;
    QLabel* attachmentCount_ = nullptr;
};

}  // namespace vyra
