/*
 * Builds the recoverable items for one walked file. Each maker picks the source kind, integrity,
 * date and note of its kind of find and passes them to one shared builder, which takes the rest
 * from the walked file. The functions keep no state and do not touch the disk, so sizes and dates
 * are as good as what the caller read.
 */
#include "PelorinCore/Engine/FolderScanItems.hpp"

#include <fmt/format.h>

#include "HostPlatform/Uuid.hpp"
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCore/Engine/LocalCalendar.hpp"
#include "PelorinCore/Engine/StandardizedPath.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace pelorin::FolderScanItems {
namespace {

std::string text(const std::string& en, const std::string& tr) {
    return vyra::vyraText(en, tr, std::nullopt, vyra::VyraLanguage::current());
}

// Extension, category and relative path come from the walked file even if sourcePath points
// elsewhere. Each call draws a new random id, so ids can't be used to recognise the same find
// twice.
RecoverableFileItem itemOf(const WalkedFile& file, std::string displayName, RescueSourceKind kind,
                           std::string sourcePath, std::int64_t size, RescueIntegrity integrity,
                           std::optional<TimePoint> modifiedAt, std::string notes) {
    return RecoverableFileItem(host::Uuid::random(), std::move(displayName), file.extensionLower,
                               FileSignatureCatalog::category(file.extensionLower), kind, std::move(sourcePath),
                               file.relativePath, 0, size, std::nullopt, integrity, std::nullopt, modifiedAt,
                               std::move(notes));
}

}  // namespace

// This and the next three makers share the source kind, path and display name for a given file, so
// the session keeps only the first of them it is offered; integrity and note tell them apart.
RecoverableFileItem hiddenFile(const WalkedFile& file, const std::string& folderName) {
    return itemOf(file, file.name, RescueSourceKind::autoSaveCache, file.path, file.size, RescueIntegrity::excellent,
                  file.modifiedAt, text("Hidden file in " + folderName, folderName + " içinde gizli dosya"));
}

RecoverableFileItem tempOrBackupFile(const WalkedFile& file, const std::string& folderName) {
    return itemOf(file, file.name, RescueSourceKind::autoSaveCache, file.path, file.size, RescueIntegrity::excellent,
                  file.modifiedAt,
                  text("Temporary / Backup file in " + folderName, folderName + " içinde geçici / yedek dosya"));
}

// Partial integrity is what the session's final sort uses to put damaged items first.
RecoverableFileItem damagedMedia(const WalkedFile& file, std::string description) {
    return itemOf(file, file.name, RescueSourceKind::autoSaveCache, file.path, file.size, RescueIntegrity::partial,
                  file.modifiedAt, std::move(description));
}

RecoverableFileItem existingFile(const WalkedFile& file) {
    return itemOf(file, file.name, RescueSourceKind::autoSaveCache, file.path, file.size, RescueIntegrity::excellent,
                  file.modifiedAt,
                  text("Existing file (" + file.relativePath + ")", "Mevcut dosya (" + file.relativePath + ")"));
}

// A date wins over the number, which is used only when there is none.
std::string revisionLabel(const std::optional<TimePoint>& date, std::int64_t number) {
    if (!date) return fmt::format("v{}", number);
    const auto local = LocalCalendar::fields(*date);
    // Fixed widths with leading zeros make the labels sort by time as plain text: 9 January 2023,
    // 07:05 becomes "20230109-0705". Seconds are left out, so labels need not be unique.
    return fmt::format("{:04}{:02}{:02}-{:02}{:02}", local.year, local.month, local.day, local.hour, local.minute);
}

// The item is read from the stored copy but named after the document: "Report.DOCX" with the label
// v2 becomes "Report_rev_v2.docx". The scanner calls this only for extensions in its table, so the
// dot is followed by something.
RecoverableFileItem revision(const WalkedFile& file, const std::string& storedPath, std::int64_t size,
                             const std::optional<TimePoint>& date, const std::string& label) {
    return itemOf(file, paths::deletingPathExtension(file.name) + "_rev_" + label + "." + file.extensionLower,
                  RescueSourceKind::documentRevisions, storedPath, size, RescueIntegrity::excellent, date,
                  text("macOS Document Revision (" + label + ") of " + file.name,
                       "macOS Önceki Belge Sürümü (" + label + ") \u2014 " + file.name));
}

}  // namespace pelorin::FolderScanItems
