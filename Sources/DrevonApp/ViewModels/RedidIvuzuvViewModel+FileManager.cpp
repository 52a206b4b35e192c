// Files shown in the desktop's file manager: saved exports, a storage panic report and the surface map's
// inspected block. The file manager answers later; what it could not show is said then.
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "VyraKit/Design/VyraFileManagerReveal.hpp"

namespace drevon::app {

void RedidIvuzuvViewModel::revealInFileManager(const std::filesystem::path& file, std::string alreadySaid) {
    // A file manager may take seconds to start, or never answer: the wait is said, so the click is seen to be heard.
    auto asking = text("Asking the file manager…", "Dosya yöneticisine soruluyor…");
    if (!alreadySaid.empty()) asking = alreadySaid + " " + asking;
    showToast(asking, ToastTone::pending);
    services_.desktop->revealFile(file, [file, alreadySaid = std::move(alreadySaid), asking, scheduler = &scheduler_,
                                         weak = std::weak_ptr(lifetime_)](vyra::VyraLinkOutcome outcome) {
        postTo(*scheduler, weak, [file, alreadySaid, asking, outcome](RedidIvuzuvViewModel& viewModel) {
            if (const auto failure = vyra::VyraFileManagerReveal::failureText(outcome, file, viewModel.language_)) {
                viewModel.showToast(alreadySaid.empty() ? *failure : alreadySaid + " " + *failure, true);
                return;
            }
            // Shown: the wait is over, unless a later toast has taken its place already.
            if (viewModel.toastMessage_ != asking || viewModel.toastTone_ != ToastTone::pending) return;
            if (alreadySaid.empty()) {
                viewModel.dismissToast();
            } else {
                viewModel.showToast(alreadySaid, false);
            }
        });
    });
}

void RedidIvuzuvViewModel::revealStoragePanicReport(const StoragePanicEvent& event) {
    revealInFileManager(event.filePath, {});
}

void RedidIvuzuvViewModel::revealInspectedSurfaceFile() {
    const auto sample = inspectedSurfaceSample();
    if (!sample || !sample->filePath || sample->filePath->empty()) return;
    revealInFileManager(*sample->filePath, {});
}

}  // namespace drevon::app
