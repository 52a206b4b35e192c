/*
 * Builds the texts, symbol and tint for the panel of processes that hold a drive open, and the
 * title of the drive's label editor. Both translations of a text are put together first and
 * vyraText then picks by language. Nothing is stored, and the caller supplies the processes and
 * the note.
 */
#include "DrevonApp/Views/DriveActionsPresentation.hpp"

#include <fmt/format.h>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioColors.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

std::string blockerInspectorTitle(const std::string& devicePath, vyra::VyraLanguage language) {
    return vyra::vyraText("Safe-Eject Lock Inspector · " + devicePath,
                          "Güvenli Çıkarma Engelleyici Dedektifi · " + devicePath, std::nullopt, language);
}

// Symbol and tint are chosen separately from the same flag; pass both the same value, or a warning
// lock could appear in the all-clear color.
std::string blockerInspectorSymbol(bool blockersPresent) {
    return blockersPresent ? "lock.trianglebadge.exclamationmark.fill" : "checkmark.shield.fill";
}

vyra::VyraColor blockerInspectorTint(bool blockersPresent) {
    return blockersPresent ? StudioColors::orange() : SmartVisualStyle::accent();
}

std::string blockerAllClearText(const std::string& displayName, vyra::VyraLanguage language) {
    return vyra::vyraText("Zero user applications are holding open files on " + displayName +
                              " — safe to eject cleanly.",
                          displayName + " üzerinde açık dosya tutan kullanıcı uygulaması yok — güvenle çıkarabilirsiniz.",
                          std::nullopt, language);
}

// Copies the first entries in the order given: 3 processes give 3, 12 give 8, none gives an empty
// list. Taking the smaller count keeps the end iterator within the source, where stepping past it
// would be undefined.
std::vector<VolumeBlockerProcess> shownBlockers(const std::vector<VolumeBlockerProcess>& processes) {
    const auto count = std::min(processes.size(), shownBlockerLimit);
    return {processes.begin(), processes.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::string blockerCountText(const VolumeBlockerProcess& process, vyra::VyraLanguage language) {
    return fmt::format("PID {} · {} {}", process.pid, process.openFileCount(),
                       vyra::vyraText("open file(s)", "açık dosya", std::nullopt, language));
}

std::string labelEditorTitle(const std::optional<DriveUserNote>& note, vyra::VyraLanguage language) {
    // Presence is tested before the content is read. A note that exists but is empty gets the same
    // invitation as no note.
    if (!note || note->isEmpty()) {
        return vyra::vyraText("Add Persistent Physical Label, Port Location, or Warranty Note (Linked by Serial)",
                              "Seri Numarasına Bağlı Özel Disk Etiketi, Fiziksel Konum veya Garanti Notu Ekle",
                              std::nullopt, language);
    }
    std::string joined;
    // Goes over pointers to the fields, so the strings are not copied; they stay valid because the
    // note outlives the loop.
    for (const auto* part : {&note->customLabel, &note->physicalLocation, &note->notes}) {
        if (part->empty()) continue;
        // The separator goes in front of a part only when something precedes it. Label "Archive",
        // no location and notes "Spare" give "Archive · Spare", with no doubled or leading dot.
        if (!joined.empty()) joined += " · ";
        joined += *part;
    }
    return vyra::vyraText("Drive Label & Notes: ", "Disk Etiketi & Not: ", std::nullopt, language) + joined;
}

}  // namespace drevon::app
