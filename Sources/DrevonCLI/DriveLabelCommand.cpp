// drevon label <diskID> [--name "Label"] [--location "Port"] [--note "Warranty"] | --clear: shows, sets
// or clears the user's label, location and notes of a drive, kept by its stable drive key.

#include <chrono>
#include <optional>
#include <string>

#include "DrevonCLI/CommandArguments.hpp"
#include "DrevonCLI/CommandInterruption.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/DriveInspection.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCore/Services/DriveLabelStore.hpp"

namespace drevon::cli {
namespace {

// Called after each store write and before its success line, so a failed write ends the command
// without reporting success.
void exitOnLabelWriteError(const std::optional<std::string>& writeError) {
    if (writeError) exitWithError("Drive label store error: ", *writeError);
}

std::string orDash(const std::string& text) { return text.empty() ? "—" : text; }

// Options left without a value keep what the note already says.
void saveNote(DriveLabelStore& store, const DriveDiagnosticReport& report, const std::string& key,
              const CommandArguments& args) {
    // A drive with no note yet starts from a default one. For a drive labelled Backup, giving only
    // --location replaces the location and passes Backup and the old notes back to the store,
    // which gets all three fields on each save.
    const auto existing = store.note(report).value_or(DriveUserNote());
    const auto saved = CommandInterruption::whileCancellable([&] {
        return store.saveNote(key, args.value("--name").value_or(existing.customLabel),
                              args.value("--location").value_or(existing.physicalLocation),
                              args.value("--note").value_or(existing.notes), std::chrono::system_clock::now());
    });
    exitOnLabelWriteError(saved.writeError);
    printLine("✅ Saved persistent serial-linked label for [" + report.id + "] " + report.displayName());
}

// Only reads the store; a drive without a note is an ordinary answer, and the command still ends
// with status 0.
void showNote(const DriveLabelStore& store, const DriveDiagnosticReport& report) {
    const auto note = store.note(report);
    if (!note) {
        printLine("No saved label for [" + report.id + "] " + report.displayName() + ".");
        return;
    }
    printLine("[" + report.id + "] " + report.displayName());
    printLine("  Label:    " + orDash(note->customLabel));
    printLine("  Location: " + orDash(note->physicalLocation));
    printLine("  Notes:    " + orDash(note->notes));
}

}  // namespace

// Finds the one drive, derives its key, then takes one of three paths: clear, save or show.
void DrevonCLI::runDriveLabel(const CommandArguments& args) {
    const auto target = args.target();
    if (!target) {
        exitWithUsage(
            "Usage: drevon label <diskID> --name \"Label\" [--location \"Port\"] [--note \"Warranty\"] | --clear");
    }
    // With a target given, this either returns one report or ends the process, so front() below
    // has an element. `report` refers into this vector, which must stay alive until the end.
    const auto reports = inspectPhysicalDrives("label", target);
    const auto& report = reports.front();
    // Notes are saved and removed under this key rather than under report.id, which serves only
    // for the messages.
    const auto key = DriveBaselineSnapshot::stableDriveKey(report);

    DriveLabelStore store;
    // Tested first, so --clear wins over --name, --location and --note when they are given
    // together: the note is removed and nothing is saved.
    if (args.hasFlag("--clear")) {
        const auto removed = CommandInterruption::whileCancellable([&] { return store.removeNote(key); });
        exitOnLabelWriteError(removed.writeError);
        printLine("✅ Cleared persistent label & notes for [" + report.id + "] " + report.displayName());
    } else if (args.value("--name") || args.value("--location") || args.value("--note")) {
        saveNote(store, report, key, args);
    } else {
        // With none of these options the command changes nothing and prints the stored note.
        showNote(store, report);
    }
}

}  // namespace drevon::cli
