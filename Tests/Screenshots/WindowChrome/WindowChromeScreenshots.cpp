// The window chrome of the kit: the version-and-logs sheet over a log written the way the studio writes its
// own, the version badge with and without its build and feedback button, a header bar and a floating panel.

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Support/TempDir.hpp"
#include "UISupport/Screenshot.hpp"
#include "VyraKit/Design/VyraAppActivationDelegate.hpp"
#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraGlassCard.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"
#include "VyraKit/Design/VyraLanguageMenuButton.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/Design/VyraUnifiedHeaderBar.hpp"
#include "VyraKit/Design/VyraVersionAndLogsView.hpp"
#include "VyraKit/Design/VyraVersionBadgeButton.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace {

using vyra::VyraLanguage;
namespace tokens = vyra::VyraGlassTokens;

// The launch line in studioLog() repeats these two values as text, so change them together.
const vyra::VyraAppVersion kVersion{"1.0.0", "100"};
const auto kPalette = vyra::VyraProductPalette::deepCyan;

// Writes six entries over four levels: one debug, three info, one warning and one error, so the
// sheet has something to show at each. The size argument 2 << 20 is 2,097,152.
std::shared_ptr<vyra::VyraAppLogger> studioLog(const std::filesystem::path& folder) {
    auto logger = std::make_shared<vyra::VyraAppLogger>("Drevon", folder / "logs", 2 << 20, 5, [] { return kVersion; });
    using vyra::VyraLogLevel;
    logger->log(VyraLogLevel::info, "lifecycle",
                vyra::launchLogMessage("Drevon", "1.0.0", "100", "Debian GNU/Linux 12 (bookworm) (x86_64)"));
    logger->log(VyraLogLevel::debug, "refresh", "Inspecting 3 drives");
    logger->log(VyraLogLevel::info, "refresh", "disk0 VirtIO Disk (vda): health 96 %, performance 88 %");
    // Long on purpose: this entry shows how the sheet deals with a message wider than its row.
    logger->log(VyraLogLevel::warn, "kernel", "disk4: 12 I/O errors in the kernel log since boot; the surface scan "
                                              "of this drive is recommended before any further copy");
    logger->log(VyraLogLevel::error, "scan", "disk4: read failed at byte 51200000 (Input/output error)");
    logger->log(VyraLogLevel::info, "export", "Report written to ~/Documents/Drevon-Report.html");
    return logger;
}

// Two opposite records: one with a section, a summary and details in English and Turkish, and one
// with nothing beyond its date and version. Their timestamps differ in form too, a full UTC time
// against a bare date.
std::vector<vyra::VyraReleaseLogRecord> releases() {
    vyra::VyraReleaseLogRecord first;
    first.timestamp = "2026-12-01T09:30:00Z";
    first.app = "Drevon";
    first.toVersion = "1.0.0";
    first.toBuild = 100;
    first.bumpKind = "major";
    first.section = "Added";
    first.summary = "First release of the drive-health studio";
    first.summaryI18n = {{"tr", "Sürücü sağlığı stüdyosunun ilk sürümü"}};
    first.details = {"Health and performance scores for every drive", "Surface scans with a rescue map"};
    first.detailsI18n = {{"tr", {"Her sürücü için sağlık ve performans puanı", "Kurtarma haritalı yüzey taraması"}}};
    vyra::VyraReleaseLogRecord quiet;
    quiet.timestamp = "2026-11-20";
    quiet.app = "Drevon";
    quiet.toVersion = "0.9.0";
    quiet.toBuild = 90;
    return {first, quiet};
}

// The release list passed in is empty, so the records can only come from the function that returns
// releases(). The log is shared, not copied, and each call builds a new view over it.
std::unique_ptr<QWidget> sheet(const std::shared_ptr<vyra::VyraAppLogger>& log) {
    auto view = std::make_unique<vyra::VyraVersionAndLogsView>(
        "Drevon", kVersion, log, kPalette, VyraLanguage::current(), std::vector<vyra::VyraReleaseLogRecord>{},
        [] {}, [](const std::string&) { return releases(); }, [](const std::string&) {});
    // Called before the view is handed out, so that the picture is taken after the reload has been
    // asked for.
    view->state().reloadAll();
    return view;
}

std::unique_ptr<QWidget> emptySheet(const std::filesystem::path& folder) {
    // Uses a folder of its own beside "logs". Sharing that one would bring the entries of
    // studioLog() into a sheet meant to be empty.
    auto logger = std::make_shared<vyra::VyraAppLogger>("Drevon", folder / "empty", 2 << 20, 5, [] { return kVersion; });
    auto view = std::make_unique<vyra::VyraVersionAndLogsView>(
        "Drevon", kVersion, logger, kPalette, VyraLanguage::current(), std::vector<vyra::VyraReleaseLogRecord>{}, [] {},
        [](const std::string&) { return std::vector<vyra::VyraReleaseLogRecord>{}; }, [](const std::string&) {});
    view->state().reloadAll();
    return view;
}

std::unique_ptr<QWidget> headerBars(const std::shared_ptr<vyra::VyraAppLogger>& logger) {
    auto ground = std::make_unique<vyra::VyraGroundBackground>(kPalette);
    auto* layout = new QVBoxLayout(ground.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The last two badge arguments are opposites, so two bars cover both options: the first has
    // the feedback button and no build, the second the build and no feedback button.
    for (const bool showBuild : {false, true}) {
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        auto* title = new QLabel("Drevon");
        title->setFont(vyra::vyraSystemFont(15, QFont::Bold));
        // HexArgb keeps the colour's alpha in the style sheet; the default form of name() would
        // drop it and make a translucent text colour opaque.
        title->setStyleSheet(QString("color: %1;").arg(vyra::toQColor(tokens::textPrimary()).name(QColor::HexArgb)));
        row->addWidget(title);
        // Pushes the language button and the badge to the right end of the bar.
        row->addStretch();
        row->addWidget(new vyra::VyraLanguageMenuButton(VyraLanguage::current(), [](VyraLanguage) {}));
        row->addWidget(new vyra::VyraVersionBadgeButton("Drevon", kVersion, logger, kPalette, VyraLanguage::current(),
                                                        showBuild, !showBuild));
        layout->addWidget(new vyra::VyraUnifiedHeaderBar(content, 52, 14, 8, QColor(0, 0, 0, 60)));
    }
    layout->addStretch();
    return ground;
}

std::unique_ptr<QWidget> floatingPanel() {
    auto panel = std::make_unique<vyra::VyraGroundBackground>(vyra::VyraProductPalette::deepViolet);
    auto* layout = new QVBoxLayout(panel.get());
    layout->setContentsMargins(16, 16, 16, 16);
    auto* text = new QLabel(QString::fromStdString(vyra::vyraText(
        "Drag me anywhere but the text. Escape hides me.", "Beni yazı dışında her yerden sürükleyin. Esc gizler.",
        std::nullopt, VyraLanguage::current())));
    // Without wrapping, the sentence would ask for a single line wider than the 400-point panel
    // leaves it, in either language.
    text->setWordWrap(true);
    text->setFont(vyra::vyraSystemFont(12, QFont::Medium));
    text->setStyleSheet(QString("color: %1;").arg(vyra::toQColor(tokens::textPrimary()).name(QColor::HexArgb)));
    auto* card = new vyra::VyraGlassCard(14, 14, text);
    layout->addWidget(card);
    return panel;
}

void shootAll() {
    // Declared before the log, so it is destroyed after it: the log files lie in this folder and
    // must not lose it while the logger is still held here.
    testsupport::TempDir folder("chrome-screenshots");
    // Written once and shared by the sheets and header bars, so the pictures show the same entries
    // however often a builder runs.
    const auto log = studioLog(folder.path());
    testsupport::writeEveryLook("window-chrome", "version-sheet", [&] { return sheet(log); }, QSize(760, 900));
    // The sheet at its smallest, where the log card's title and its controls have the least room.
    for (const auto language : {vyra::VyraLanguage::en, vyra::VyraLanguage::tr}) {
        for (const bool dark : {false, true}) {
            // writeEveryLook() is not used here; the loops spell out the four combinations of
            // language and appearance at the smaller size.
            testsupport::writeScreenshot({"window-chrome", "version-sheet-smallest", QSize(720, 560), 1, language, dark},
                                         [&] { return sheet(log); });
        }
    }
    testsupport::writeEveryLook("window-chrome", "version-sheet-empty", [&] { return emptySheet(folder.path()); },
                                QSize(760, 600));
    testsupport::writeEveryLook("window-chrome", "header-bars", [&] { return headerBars(log); },
                                QSize(640, 150));
    testsupport::writeEveryLook("window-chrome", "floating-panel", floatingPanel, QSize(400, 140));
}

}  // namespace

int main() { return testsupport::runScreenshotProgram("window-chrome", shootAll); }
