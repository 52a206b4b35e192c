// Files shown in the desktop's file manager: saved exports, a storage panic report and the surface map's
// inspected block. The file manager answers later; what it could not show is said then.
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "VyraKit/Design/VyraFileManagerReveal.hpp"

namespace drevon::app {

void RedidIvuzuvViewModel::revealInFileManager(const std::filesystem::path& file, std::string alreadySaid) {
    services_.desktop->revealFile(file, [file, alreadySaid = std::move(alreadySaid), scheduler = &scheduler_,
                                         weak = std::weak_ptr(lifetime_)](vyra::VyraLinkOutcome outcome) {
        postTo(*scheduler, weak, [file, alreadySaid, outcome](RedidIvuzuvViewModel& viewModel) {
            const auto failure = vyra::VyraFileManagerReveal::failureText(outcome, file, viewModel.language_);
            if (!failure) return;
            viewModel.showToast(alreadySaid.empty() ? *failure : alreadySaid + " " + *failure, true);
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
