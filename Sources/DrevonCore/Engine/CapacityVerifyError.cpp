/*
 * Builds the errors that end a capacity test without a verdict and words them in English and
 * Turkish. Outside code gets its instances from the named factories, which fill in just the values
 * their kind needs and leave the rest zero or empty. The descriptions are put together from those
 * values on each call, and an I/O error also gets the place of the failed write and the state of
 * the cleanup. The English text is stored at construction as well, because what() returns a
 * pointer into the object.
 */
#include "DrevonCore/Engine/CapacityVerifyError.hpp"

#include <fmt/format.h>

#include "VyraKit/Localization/VyraText.hpp"

namespace drevon {
namespace {

using Step = CapacityWriteFailure::Step;

// " (verify-0001.part at 8 MiB, as it was written back to the medium). The test files were removed."
std::string placeEN(const std::optional<CapacityWriteFailure>& where) {
    // An empty result lets the caller append it unconditionally; the message then ends with the
    // system's text.
    if (!where) return {};
    // The test is on the optional, not on the number, so a failure in the first block still prints
    // " at 0 MiB".
    const auto at = where->atMiB ? fmt::format(" at {} MiB", *where->atMiB) : std::string();
    const char* step = "";
    // There is no default case: a new Step needs a line here and in placeTR, or the text comes out
    // as "(verify-0001.part at 8 MiB, ).".
    switch (where->step) {
        case Step::create: step = "as it was created"; break;
        case Step::write: step = "as it was written"; break;
        case Step::writeBack: step = "as it was written back to the medium"; break;
        case Step::flush: step = "as it was flushed to the medium"; break;
    }
    // An empty leftBehind is read as proof of removal, so whoever fills the struct must set it
    // when the run folder stays, or the user is told that the files are gone.
    const auto cleanup = where->leftBehind.empty()
                             ? std::string(" The test files were removed.")
                             : fmt::format(" The test files could not be removed: delete {} yourself.", where->leftBehind);
    return fmt::format(" ({}{}, {}).{}", where->partFile, at, step, cleanup);
}

// Same rules as placeEN, but the position brings its own comma: " (verify-0001.part, 8 MiB
// konumunda, yazılırken). Test dosyaları silindi."
std::string placeTR(const std::optional<CapacityWriteFailure>& where) {
    if (!where) return {};
    const auto at = where->atMiB ? fmt::format(", {} MiB konumunda", *where->atMiB) : std::string();
    const char* step = "";
    switch (where->step) {
        case Step::create: step = "oluşturulurken"; break;
        case Step::write: step = "yazılırken"; break;
        case Step::writeBack: step = "diske geri yazılırken"; break;
        case Step::flush: step = "diske boşaltılırken"; break;
    }
    const auto cleanup = where->leftBehind.empty()
                             ? std::string(" Test dosyaları silindi.")
                             : fmt::format(" Test dosyaları silinemedi: {} klasörünü kendiniz silin.", where->leftBehind);
    return fmt::format(" ({}{}, {}).{}", where->partFile, at, step, cleanup);
}

}  // namespace

CapacityVerifyError::CapacityVerifyError(Kind kind, std::int64_t requiredMB, std::int64_t availableMB,
                                         std::string detail, std::optional<CapacityWriteFailure> where)
    : kind_(kind),
      requiredMB_(requiredMB),
      availableMB_(availableMB),
      detail_(std::move(detail)),
      where_(std::move(where)) {
    // Set in the body because descriptionEN() reads the kind, both sizes, the detail and the
    // place, which must all be initialised first.
    english_ = descriptionEN();
}

CapacityVerifyError CapacityVerifyError::insufficientFreeSpace(std::int64_t requiredMB, std::int64_t availableMB) {
    return {Kind::insufficientFreeSpace, requiredMB, availableMB, {}};
}
CapacityVerifyError CapacityVerifyError::readOnlyTarget(std::string path) {
    return {Kind::readOnlyTarget, 0, 0, std::move(path)};
}
CapacityVerifyError CapacityVerifyError::ioFailed(std::string systemText, std::optional<CapacityWriteFailure> where) {
    // Only this kind can carry a place, and it is optional: an I/O error that belongs to no part
    // file leaves it out.
    return {Kind::ioFailed, 0, 0, std::move(systemText), std::move(where)};
}
CapacityVerifyError CapacityVerifyError::cancelled() { return {Kind::cancelled, 0, 0, {}}; }
CapacityVerifyError CapacityVerifyError::notWritable(std::string path) {
    return {Kind::notWritable, 0, 0, std::move(path)};
}
CapacityVerifyError CapacityVerifyError::inMemory(std::string path) { return {Kind::inMemory, 0, 0, std::move(path)}; }

std::string CapacityVerifyError::descriptionEN() const {
    switch (kind_) {
        case Kind::insufficientFreeSpace:
            // The sizes are printed unconverted, so callers must pass whole MiB although the
            // fields are named MB.
            return fmt::format(
                "Not enough free space for capacity integrity test (need {} MiB, available {} MiB).", requiredMB_,
                availableMB_);
        case Kind::readOnlyTarget:
            return "Target " + detail_ + " is read-only; choose a writable volume or folder.";
        case Kind::ioFailed:
            // placeEN supplies its own leading space and full stop, so nothing is put between the
            // two parts.
            return "I/O error during capacity test: " + detail_ + placeEN(where_);
        case Kind::cancelled:
            return "Capacity integrity test cancelled (temporary test files removed).";
        case Kind::notWritable:
            return "No permission to write in " + detail_ + "; choose a folder you may write in, or run as its owner.";
        case Kind::inMemory:
            return detail_ + " is in memory (tmpfs), not on a medium: nothing written there could be read back from "
                             "a drive. Choose a folder on the drive to test.";
    }
    // Reached only if kind_ holds none of the enumerators; without it control would run off the
    // end of a function that returns a value.
    return {};
}

// Must cover the same kinds with the same values as descriptionEN; the path often comes first here
// because of Turkish word order.
std::string CapacityVerifyError::descriptionTR() const {
    switch (kind_) {
        case Kind::insufficientFreeSpace:
            return fmt::format(
                "Kapasite bütünlüğü testi için yeterli boş alan yok ({} MiB gerekli, {} MiB mevcut).", requiredMB_,
                availableMB_);
        case Kind::readOnlyTarget:
            return detail_ + " salt-okunur; yazılabilir bir birim veya klasör seçin.";
        case Kind::ioFailed:
            return "Kapasite testi sırasında G/Ç hatası: " + detail_ + placeTR(where_);
        case Kind::cancelled:
            return "Kapasite bütünlüğü testi iptal edildi (geçici test dosyaları silindi).";
        case Kind::notWritable:
            return detail_ + " içine yazma izniniz yok; yazabildiğiniz bir klasör seçin ya da sahibi olarak çalıştırın.";
        case Kind::inMemory:
            return detail_ + " bellekte (tmpfs), bir ortamda değil: oraya yazılan hiçbir şey bir sürücüden geri "
                             "okunamaz. Test edilecek sürücüde bir klasör seçin.";
    }
    return {};
}

std::string CapacityVerifyError::localizedDescription() const {
    // Both texts are built and the language is read on each call, so one error object follows a
    // later language change, while what() stays English.
    return vyra::vyraText(descriptionEN(), descriptionTR(), std::nullopt, vyra::VyraLanguage::current());
}

}  // namespace drevon
