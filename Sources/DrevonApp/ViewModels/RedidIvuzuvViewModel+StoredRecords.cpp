// The user's drive notes and the stored histories: a change that did not reach its file says so.
#include <fmt/format.h>

#include "DrevonApp/ViewModels/IsolatedText.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

namespace drevon::app {

// Stores the draft texts as they stand now under the selected drive's stable key. The store
// answers with the full set of notes, which replaces driveNotes_ as a whole.
void RedidIvuzuvViewModel::saveDraftNoteForSelectedDrive() {
    const auto* drive = selectedDrive();
    if (!drive) return;
    const auto name = isolatedText(drive->displayName());
    auto saved = services_.labelStore->saveNote(DriveBaselineSnapshot::stableDriveKey(*drive), draftLabelText_,
                                                draftLocationText_, draftNotesText_, scheduler_.wallNow());
    // On a failed write the notes in memory stay as they were and the draft is left alone, so the
    // user can try to save again without retyping.
    if (saved.writeError) {
        showToast(text(fmt::format("Could not save the label for {}: {}", name, *saved.writeError),
                       fmt::format("{} için etiket kaydedilemedi: {}", name, *saved.writeError)),
                  true);
        return;
    }
    driveNotes_ = std::move(saved.value);
    emit driveNotesChanged();
    showToast(text(fmt::format("Saved persistent serial-linked label for {}.", name),
                   fmt::format("{} için seri numarasına bağlı disk etiketi kaydedildi.", name)),
              false);
}

// Removes the stored note first and empties the draft only once that has succeeded. After a failed
// write the note and the draft both remain, in step with the error shown.
void RedidIvuzuvViewModel::clearNoteForSelectedDrive() {
    const auto* drive = selectedDrive();
    if (!drive) return;
    auto removed = services_.labelStore->removeNote(DriveBaselineSnapshot::stableDriveKey(*drive));
    if (removed.writeError) {
        const auto quoted = isolatedText(drive->displayName());
        showToast(text(fmt::format("Could not clear the label of {}: {}", quoted, *removed.writeError),
                       fmt::format("{} etiketi temizlenemedi: {}", quoted, *removed.writeError)),
                  true);
        return;
    }
    driveNotes_ = std::move(removed.value);
    emit driveNotesChanged();
    setDraftNote("", "", "");
    showToast(text("Cleared drive label & notes.", "Disk etiketi ve notları temizlendi."), false);
}

// Clears the store before the list in memory. If the store reports an error, the list stays, so
// the studio does not show an empty history that would be back at the next load.
void RedidIvuzuvViewModel::clearHistory() {
    if (const auto error = services_.historyStore->clearAll()) {
        showToast(text(fmt::format("Could not clear the health history: {}", *error),
                       fmt::format("Sağlık geçmişi temizlenemedi: {}", *error)),
                  true);
        return;
    }
    historySnapshots_.clear();
    emit historyChanged();
    showToast(text("Health history cleared.", "Sağlık geçmişi temizlendi."), false);
}

// Keeps the same order as clearHistory and emits the same signal, so listeners to historyChanged
// have to look at both lists. The scan shown now, held in surfaceSummary_, is not touched.
void RedidIvuzuvViewModel::clearSurfaceScanHistory() {
    if (const auto error = services_.surfaceHistoryStore->clearAll()) {
        showToast(text(fmt::format("Could not clear the surface scan history: {}", *error),
                       fmt::format("Yüzey tarama geçmişi temizlenemedi: {}", *error)),
                  true);
        return;
    }
    surfaceScanRecords_.clear();
    emit historyChanged();
    showToast(text("Surface scan history cleared.", "Yüzey tarama geçmişi temizlendi."), false);
}

}  // namespace drevon::app
