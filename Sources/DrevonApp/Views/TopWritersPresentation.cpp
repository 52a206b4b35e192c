/*
 * Prepares the content of the top writers card: its titles, up to six rows and the notes under
 * them. topWriterRows() decides what each row says and how it is coloured, and othersBytesNotes()
 * then takes those rows, so the rows must be built first. Nothing here creates widgets or keeps
 * state, so the same input gives the same texts.
 */
#include "DrevonApp/Views/TopWritersPresentation.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "DrevonApp/Views/SmartVisualStyle.hpp"

namespace drevon::app {

namespace {

constexpr std::size_t rowsShown = 6;

}  // namespace

std::string topWritersTitle(vyra::VyraLanguage language) {
    return studioText("Top SSD TBW Writers (Per-Process Disk I/O)", "En Çok SSD Yazan Uygulamalar (TBW Tüketimi)",
                         language);
}

std::string ownProcessesOnlyNote(vyra::VyraLanguage language) {
    return studioText("Only your own processes are listed: run as root to see those of every user.",
                      "Yalnızca kendi süreçleriniz listeleniyor: tüm kullanıcılarınkini görmek için root olarak "
                      "çalıştırın.",
                      language);
}

// Takes writers from the front in the order given and does not sort, so the largest writers are
// shown only if the caller's list already starts with them. An empty list gives no rows.
std::vector<TopWriterRow> topWriterRows(const std::vector<ProcessDiskIOItem>& writers, vyra::VyraLanguage language) {
    std::vector<TopWriterRow> rows;
    for (const auto& writer : writers) {
        // Checked before a row is added, so with seven writers the seventh is left out.
        if (rows.size() == rowsShown) break;
        // Decides three things together: the flame, its orange colour and the orange written
        // figure. The read figure is not affected.
        const bool heavy = writer.isHeavySSDWriter();
        rows.push_back({
            .pid = writer.pid,
            .symbol = heavy ? "flame.fill" : "app.fill",
            .symbolColor = heavy ? StudioColors::orange() : SmartVisualStyle::accent(),
            .name = writer.processName,
            .pidText = "PID " + std::to_string(writer.pid),
            .writtenText = studioText("Write: ", "Yazma: ", language) + unsignedByteText(writer.bytesWritten),
            .writtenColor = heavy ? StudioColors::orange() : vyra::VyraColor::white(1),
            .readText = "· " + studioText("Read: ", "Okuma: ", language) + unsignedByteText(writer.bytesRead),
            .forOthersTag = DiskIOProcessInspector::writesForOthers(writer)
                                ? std::optional(studioText("for others", "başkaları için", language))
                                : std::nullopt,
        });
    }
    return rows;
}

// Produces two kinds of note: one general explanation of the "for others" tag, and one note for
// each process that discarded writes. With neither, the list is empty and the card hides its notes
// area.
std::vector<std::string> othersBytesNotes(const std::vector<TopWriterRow>& rows,
                                          const std::vector<DiskIOProcessInspector::OthersWritesDiscarded>& discarded,
                                          vyra::VyraLanguage language) {
    std::vector<std::string> notes;
    // Added once however many rows carry the tag. Only the shown rows are examined, so a kernel
    // thread that fell beyond the sixth place does not bring up the explanation.
    if (std::ranges::any_of(rows, [](const TopWriterRow& row) { return row.forOthersTag.has_value(); })) {
        notes.push_back(studioText(
            "For others: a kernel thread writes for processes (a loop device's worker writes the backing file of what "
            "was written into the file system on the device), so its bytes are counted for the process that wrote "
            "them too.",
            "Başkaları için: bir çekirdek iş parçacığı süreçler adına yazar (bir loop aygıtının işçisi, aygıttaki "
            "dosya sistemine yazılanı yedek dosyasına yazar); bu yüzden baytları onları yazan süreç için de sayılır.",
            language));
    }
    // Independent of the rows: a process is named here even when it is not among the writers
    // shown.
    for (const auto& process : discarded) {
        // Formatted once and used in both languages' sentences. Both sentences are built each
        // time, and studioText() picks the one for the language.
        const auto bytes = unsignedByteText(process.bytes);
        notes.push_back(studioText(
            fmt::format("PID {} ({}) deleted {} that other processes wrote before it reached the disk: it is still "
                        "counted for the processes that wrote it, as the system keeps no record of whose it was.",
                        process.pid, process.processName, bytes),
            fmt::format("PID {} ({}), başka süreçlerin yazdığı {} veriyi diske ulaşmadan sildi: sistem kimin olduğunu "
                        "kaydetmediğinden bu veri onu yazan süreçler için sayılmaya devam eder.",
                        process.pid, process.processName, bytes),
            language));
    }
    return notes;
}

}  // namespace drevon::app
