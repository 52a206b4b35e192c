#pragma once
// What the feedback composer holds and does, without its widgets: the kind, the four texts, the attached
// screenshots (at most five, none over the size limit), the pasteboard hint, the error banner, and the sending
// and receipt states. Lives on the main thread; every change but typing is announced with `changed` (the field
// that was typed in already shows its text).
//
// A running submission keeps the state alive until its result is stored, even when the view is gone: own it
// through a shared pointer.

#include <QObject>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/Uuid.hpp"
#include "VyraKit/Design/VyraFeedbackSheetServices.hpp"

namespace vyra {

class VyraFeedbackSheetState : public QObject, public std::enable_shared_from_this<VyraFeedbackSheetState> {
    Q_OBJECT
public:
    // The sheet's own values that a submission sends; the language is also that of the hint texts.
    VyraFeedbackSheetState(std::string appName, VyraAppVersion version, VyraLanguage language,
                           std::optional<std::string> baseURL, VyraFeedbackSheetServices services);

    VyraFeedbackKind kind() const { return kind_; }
    const std::string& email() const { return email_; }
    const std::string& senderName() const { return senderName_; }
    const std::string& subject() const { return subject_; }
    const std::string& message() const { return message_; }
    const std::vector<VyraFeedbackScreenshot>& screenshots() const { return screenshots_; }
    bool isSubmitting() const { return isSubmitting_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    const std::optional<std::string>& statusHint() const { return statusHint_; }
    const std::optional<VyraFeedbackReceipt>& receipt() const { return receipt_; }

    void setKind(VyraFeedbackKind kind);
    // Stored exactly as typed.
    void setEmail(std::string text) { email_ = std::move(text); }
    void setSenderName(std::string text) { senderName_ = std::move(text); }
    void setSubject(std::string text) { subject_ = std::move(text); }
    void setMessage(std::string text) { message_ = std::move(text); }

    void pasteFromClipboard();
    void pickScreenshotsFromDisk();
    // Every attachment with that id goes; the others keep their order.
    void removeScreenshot(const host::Uuid& id);
    // Sends what is entered now through the service; a second press while sending does nothing. The result
    // arrives later on the main thread: the receipt, or the failure's text in the banner.
    void submitFeedback();
    // Back from the receipt to an empty note of the same kind, sender and hint.
    void reset();

signals:
    void changed();

private:
    bool isFull() const;
    void finishSubmission(std::optional<VyraFeedbackReceipt> receipt, std::exception_ptr failure);

    std::string appName_;
    VyraAppVersion version_;
    VyraLanguage language_;
    std::optional<std::string> baseURL_;
    VyraFeedbackSheetServices services_;

    VyraFeedbackKind kind_ = VyraFeedbackKind::feature;
    std::string email_;
    std::string senderName_;
    std::string subject_;
    std::string message_;
    std::vector<VyraFeedbackScreenshot> screenshots_;
    bool isSubmitting_ = false;
    std::optional<std::string> errorMessage_;
    std::optional<std::string> statusHint_;
    std::optional<VyraFeedbackReceipt> receipt_;
};

}  // namespace vyra
