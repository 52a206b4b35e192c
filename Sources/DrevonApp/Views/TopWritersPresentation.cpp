#include "DrevonApp/Views/TopWritersPresentation.hpp"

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

std::vector<TopWriterRow> topWriterRows(const std::vector<ProcessDiskIOItem>& writers, vyra::VyraLanguage language) {
    std::vector<TopWriterRow> rows;
    for (const auto& writer : writers) {
        if (rows.size() == rowsShown) break;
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
        });
    }
    return rows;
}

}  // namespace drevon::app
