/*
 * Holds the composer's form data and carries out its actions, emitting changed() so that a view
 * can show the new state. Attachments come in through the clipboard or the file panel, both held
 * to the same count and size limits. Sending copies the form into a submission, runs the blocking
 * call on a background thread and queues the outcome back to this object's thread, where
 * finishSubmission stores a receipt or an error text. Members are therefore touched only on that
 * thread, not by the job.
 */
#include "VyraKit/Design/VyraFeedbackSheetState.hpp"

#include <algorithm>
#include <exception>

#include "VyraKit/Cloud/VyraFeedbackError.hpp"
#include "VyraKit/Cloud/VyraFeedbackService.hpp"
#include "VyraKit/Design/VyraFeedbackSheetImageFile.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {
namespace {

// The banner's limit texts are the service's own, in the interface language in effect.
std::string countText() {
    return VyraFeedbackError(VyraFeedbackError::TooManyScreenshots{VyraFeedbackService::maxScreenshots})
        .localizedDescription();
}

std::string sizeText() {
    // Bytes become whole mebibytes by integer division, so a limit that is no multiple of 1024 *
    // 1024 would be shown rounded down.
    return VyraFeedbackError(
               VyraFeedbackError::ScreenshotTooLarge{VyraFeedbackService::maxScreenshotBytes / (1024 * 1024)})
        .localizedDescription();
}

// Rethrowing is how the type behind the pointer is recovered. The pointer must not be null;
// finishSubmission passes it only without a receipt, which means that submit threw.
std::string failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const VyraFeedbackError& error) {
        return error.localizedDescription();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error";
    }
}

}  // namespace

VyraFeedbackSheetState::VyraFeedbackSheetState(std::string appName, VyraAppVersion version, VyraLanguage language,
                                               std::optional<std::string> baseURL, VyraFeedbackSheetServices services)
    : appName_(std::move(appName)),
      version_(std::move(version)),
      language_(language),
      baseURL_(std::move(baseURL)),
      services_(std::move(services)) {}

bool VyraFeedbackSheetState::isFull() const {
    return static_cast<std::int64_t>(screenshots_.size()) >= VyraFeedbackService::maxScreenshots;
}

void VyraFeedbackSheetState::setKind(VyraFeedbackKind kind) {
    kind_ = kind;
    emit changed();
}

void VyraFeedbackSheetState::pasteFromClipboard() {
    errorMessage_.reset();
    // Tested first, so a full list is reported without reading the clipboard.
    if (isFull()) {
        errorMessage_ = countText();
    } else if (auto shot = services_.readPasteboard(); !shot) {
        statusHint_ = vyraText("No image found on the clipboard right now. Take a screenshot first, then click Paste.",
                               "Panoda görsel bulunamadı. Önce ekran görüntüsü alıp ardından Panodan Yapıştır'a "
                               "tıklayın.",
                               std::nullopt, language_);
    } else if (static_cast<std::int64_t>(shot->data.size()) > VyraFeedbackService::maxScreenshotBytes) {
        errorMessage_ = sizeText();
    } else {
        // Each paste gets its own id, so pasting the same image twice gives two attachments that
        // can be removed separately.
        shot->id = host::Uuid::random();
        screenshots_.push_back(std::move(*shot));
        statusHint_ = vyraText("Screenshot pasted from clipboard.", "Panodaki ekran görüntüsü eklendi.",
                               std::nullopt, language_);
    }
    emit changed();
}

void VyraFeedbackSheetState::pickScreenshotsFromDisk() {
    // Cleared before the panel opens: cancelling it still clears an earlier error.
    errorMessage_.reset();
    emit changed();
    const auto files = services_.chooseImageFiles();
    if (!files) return;
    for (const auto& file : *files) {
        // Checked before each file, since the loop itself fills the list: with room for two and
        // four files chosen, two are attached and the third ends the loop with the count text.
        if (isFull()) {
            errorMessage_ = countText();
            break;
        }
        auto read = vyraReadImageFile(file);
        if (auto* shot = std::get_if<VyraFeedbackScreenshot>(&read)) {
            screenshots_.push_back(std::move(*shot));
        } else if (std::get<VyraImageFileRefusal>(read) == VyraImageFileRefusal::tooLarge) {
            // The loop goes on after a file that is too large, so later ones can still be
            // attached.
            errorMessage_ = sizeText();
        }
    }
    emit changed();
}

void VyraFeedbackSheetState::removeScreenshot(const host::Uuid& id) {
    std::erase_if(screenshots_, [&](const VyraFeedbackScreenshot& shot) { return shot.id == id; });
    emit changed();
}

void VyraFeedbackSheetState::submitFeedback() {
    // Ignores a second press while one submission is under way; the flag is cleared in
    // finishSubmission.
    if (isSubmitting_) return;
    errorMessage_.reset();
    isSubmitting_ = true;
    emit changed();
    // A copy of the form, so edits made while it is being sent do not reach the job.
    VyraFeedbackSubmission submission{appName_, version_, kind_,        email_,    senderName_,
                                      subject_, message_, screenshots_, language_, baseURL_};
    // The shared pointer keeps this object alive until the outcome is delivered, even if the sheet
    // closes first. shared_from_this requires that a shared_ptr already owns the state.
    services_.startInBackground([self = shared_from_this(), submit = services_.submit,
                                 submission = std::move(submission)]() mutable {
        std::optional<VyraFeedbackReceipt> receipt;
        std::exception_ptr failure;
        // An exception must not leave the job on its background thread, so it is carried over as a
        // pointer.
        try {
            receipt = submit(submission);
        } catch (...) {
            failure = std::current_exception();
        }
        // The state is handed on to the main thread, so it is also released there.
        auto* target = self.get();
        // The raw pointer is taken beforehand because the capture below empties self. The queued
        // call runs in the event loop of the target's thread.
        QMetaObject::invokeMethod(
            target,
            [self = std::move(self), receipt = std::move(receipt), failure] {
                self->finishSubmission(receipt, failure);
            },
            Qt::QueuedConnection);
    });
}

void VyraFeedbackSheetState::finishSubmission(std::optional<VyraFeedbackReceipt> receipt,
                                              std::exception_ptr failure) {
    // Cleared on success and failure alike; after a failure the form's contents are still there to
    // be sent again.
    isSubmitting_ = false;
    if (receipt) {
        receipt_ = std::move(receipt);
    } else {
        errorMessage_ = failureText(failure);
    }
    emit changed();
}

// Clears the receipt and the note itself but keeps the kind, e-mail address and name for the next
// one.
void VyraFeedbackSheetState::reset() {
    receipt_.reset();
    subject_.clear();
    message_.clear();
    screenshots_.clear();
    errorMessage_.reset();
    emit changed();
}

}  // namespace vyra
