// The suite widgets on a window's ground: the quick-actions strip as studio bar and compact (and empty), the
// offload banner at every step, finished, stopped and compact, the virtual-memory header pill at each pressure
// level and expansion, and the gauge card idle, in use, under critical pressure and in a narrow column.

#include <QLabel>
#include <QVBoxLayout>

#include <functional>

#include "HostPlatform/Paths.hpp"
#include "Support/SuiteTestSupport.hpp"
#include "Support/TempDir.hpp"
#include "UISupport/Screenshot.hpp"
#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"
#include "VyraKit/Design/VyraOffloadProgressBanner.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/Design/VyraSuiteColors.hpp"
#include "VyraKit/Design/VyraSuiteQuickActionsStrip.hpp"
#include "VyraKit/Design/VyraVirtualMemoryGaugeCard.hpp"
#include "VyraKit/Design/VyraVirtualMemoryHeaderPill.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "VyraKit/System/VyraSuiteCommandBus.hpp"

namespace {

using vyra::VyraLanguage;
using vyra::VyraSuiteApp;
using vyra::VyraVirtualMemorySummary;
namespace tokens = vyra::VyraGlassTokens;

// The Sheet constructor hands this to its base class, so changing it recolours the ground of each
// shot in this program.
const auto kPalette = vyra::VyraProductPalette::deepIndigo;

// The language is read at call time, so a caption follows a language switch only when text() runs
// inside the builder given to writeEveryLook. A caption computed once outside it would keep the
// language of that moment.
QString text(const char* en, const char* tr) {
    return QString::fromStdString(vyra::vyraText(en, tr, std::nullopt, VyraLanguage::current()));
}

QLabel* caption(const QString& content) {
    auto* label = new QLabel(content);
    label->setFont(vyra::vyraSystemFont(10, QFont::Medium));
    // HexArgb writes the colour as #AARRGGBB, which Qt style sheets accept. The plain name() drops
    // the alpha channel, so a translucent muted text would come out opaque.
    label->setStyleSheet(QString("color: %1;").arg(vyra::toQColor(tokens::textMuted()).name(QColor::HexArgb)));
    return label;
}

// A ground with captioned rows, at least `width` wide (exactly, when `fixed`), as tall as its rows need there.
class Sheet : public vyra::VyraGroundBackground {
public:
    Sheet(int width, bool fixed) : VyraGroundBackground(kPalette), width_(width), fixed_(fixed) {}

    QSize sizeHint() const override {
        // A free sheet grows past its width when the layout asks for more: with 1100 given and
        // 1180 wanted, the hint is 1180. A fixed sheet given 620 stays at 620 even if its rows
        // want more, which is what forces them to scroll, wrap or be cut.
        const int width = fixed_ ? width_ : std::max(width_, QWidget::sizeHint().width());
        // The height is asked for at the chosen width, because wrapping content gets taller as the
        // sheet gets narrower. QWidget answers -1 when nothing in its layout depends on width,
        // hence the fallback to the ordinary size hint.
        const int height = heightForWidth(width);
        return {width, height > 0 ? height : QWidget::sizeHint().height()};
    }

private:
    int width_;
    bool fixed_;
};

using Row = std::pair<QString, std::function<QWidget*()>>;

// Each row pairs a caption with a function that makes its widget. The caption is already a
// finished string when the list arrives, while the widget is made here, in row order. The returned
// pointer owns the whole tree, since the ground is the Qt parent of what is added to its layout.
std::unique_ptr<QWidget> sheet(const std::vector<Row>& rows, int width, bool fixed = false) {
    auto ground = std::make_unique<Sheet>(width, fixed);
    auto* layout = new QVBoxLayout(ground.get());
    layout->setContentsMargins(18, 16, 18, 18);
    layout->setSpacing(6);
    for (const auto& [title, make] : rows) {
        // An empty title leaves out both the label and the extra 4 pixels above it, so the gauge
        // cards stand without a caption.
        if (!title.isEmpty()) {
            layout->addSpacing(4);
            layout->addWidget(caption(title));
        }
        // The layout is already installed on the ground, so addWidget also makes the ground the
        // parent and thereby the owner of the raw pointer that make() returns.
        layout->addWidget(make());
    }
    // Takes up spare height, so the rows stay together at the top when the window is taller than
    // they need.
    layout->addStretch();
    return ground;
}

// Each call makes a separate bus over the same folder; widgets share the folder and not the bus
// object.
std::shared_ptr<vyra::VyraSuiteCommandBus> bus(const std::filesystem::path& folder) {
    return std::make_shared<vyra::VyraSuiteCommandBus>(folder);
}

// The baseline is a calm machine: about 55% of physical memory used (9.43 of 17.18 billion bytes),
// no swap, no expansion, nothing frozen. Callers pass a function that alters just the fields their
// shot is about, so a change to a default here shows up in many shots.
VyraVirtualMemorySummary summary(const std::function<void(VyraVirtualMemorySummary&)>& change = {}) {
    VyraVirtualMemorySummary made{.physicalTotalBytes = 17'179'869'184,
                                  .physicalUsedBytes = 9'430'000'000,
                                  .compressedBytes = 1'200'000'000,
                                  .swapTotalBytes = 0,
                                  .swapUsedBytes = 0,
                                  .swapFileCount = 0,
                                  .swapEncrypted = false,
                                  .pressureLevel = "normal",
                                  .isKestrinRunning = false,
                                  .activeDiskPoolCount = 0,
                                  .diskPoolVirtualBytes = 0,
                                  .diskPoolActualDiskBytes = 0,
                                  .diskPoolNames = {},
                                  .mountedSparseDiskCount = 0,
                                  .sparseDiskVirtualBytes = 0,
                                  .sparseDiskActualBytes = 0,
                                  .sparseDiskNames = {},
                                  .mountedRAMDiskCount = 0,
                                  .ramDiskTotalBytes = 0,
                                  .ramDiskNames = {},
                                  .frozenAppCount = 0,
                                  .frozenPIDs = {},
                                  .reclaimedFromFrozenBytes = 0};
    // An empty std::function tests false, and calling it would throw std::bad_function_call; this
    // is what lets summary() be called without an argument.
    if (change) change(made);
    return made;
}

// Swap is in use but barely: 1.5 million of 2,147,483,648 bytes is about 0.07%, so a display that
// rounds to whole percents would give 0. The swap file count keeps the baseline's 0, and so does
// the pressure level its "normal".
void withSwap(VyraVirtualMemorySummary& s) {
    s.swapTotalBytes = 2'147'483'648;
    s.swapUsedBytes = 1'500'000;
    s.swapEncrypted = true;
}

// Builds on withSwap and adds the pools, the sparse disk and the frozen apps. Each count matches
// the length of its list: two pools, one sparse disk, two process IDs. RAM disks, physical use and
// pressure are left untouched, so the critical shots set those themselves.
void withExpansions(VyraVirtualMemorySummary& s) {
    withSwap(s);
    s.isKestrinRunning = true;
    s.swapFileCount = 3;
    s.activeDiskPoolCount = 2;
    s.diskPoolVirtualBytes = 2'000'000'000;
    s.diskPoolActualDiskBytes = 640'000'000;
    s.diskPoolNames = {"Main Pool", "Scratch"};
    s.mountedSparseDiskCount = 1;
    s.sparseDiskVirtualBytes = 8'000'000'000;
    s.sparseDiskActualBytes = 1'250'000'000;
    // A long name without spaces, which has few places to wrap; it also goes into the 420 pixel
    // card, where room is tightest.
    s.sparseDiskNames = {"KestrinSwapVolume-2026-12-14-Analysis"};
    s.frozenAppCount = 2;
    s.frozenPIDs = {4411, 4412};
    s.reclaimedFromFrozenBytes = 820'000'000;
}

// Puts a bundle for each of three sibling apps under the home folder. It has to run before the
// strips and cards are built, because shootAll later removes the Applications folder to show the
// same widgets with no sibling present. The app that hosts most of the shots, drevon, is not among
// them.
void installSiblings() {
    for (const auto app : {VyraSuiteApp::kestrin, VyraSuiteApp::brakka, VyraSuiteApp::sorvel}) {
        suitetest::installBundle(host::paths::home(), std::string(rawValue(app)), lowercasedName(app),
                                 std::filesystem::perms::owner_all);
    }
}

void shootStrips(const std::filesystem::path& folder) {
    // The folder is captured by copy, so the builders wrapped around this lambda depend on no
    // reference to the parameter. The language is read on each call, which keeps the captions and
    // the strips of one sheet in the same language.
    const auto strips = [folder](int width) {
        const auto language = VyraLanguage::current();
        const auto vm = summary([](auto& s) { s.frozenAppCount = 2; });
        vyra::BrakkaLiveStatus kill;
        kill.problematicCount = 3;
        return sheet({{text("Studio bar, two frozen apps, three problematic processes",
                            "Stüdyo çubuğu, iki donuk uygulama, üç sorunlu süreç"),
                       [=] {
                           return new vyra::VyraSuiteQuickActionsStrip(VyraSuiteApp::drevon, vm, kill, language, false,
                                                                       {}, bus(folder));
                       }},
                      {text("Studio bar, nothing frozen", "Stüdyo çubuğu, donuk yok"),
                       [=] {
                           // Both statuses are absent here, which differs from a summary whose
                           // counts are zero: the strip gets no memory data and no process data at
                           // all.
                           return new vyra::VyraSuiteQuickActionsStrip(VyraSuiteApp::drevon, std::nullopt,
                                                                       std::nullopt, language, false, {}, bus(folder));
                       }},
                      {text("Compact", "Kompakt"),
                       [=] {
                           return new vyra::VyraSuiteQuickActionsStrip(VyraSuiteApp::drevon, vm, kill, language, true,
                                                                       {}, bus(folder));
                       }},
                      {text("Compact, shown by the memory sibling", "Kompakt, bellek uygulamasında"),
                       [=] {
                           // The host app changes to kestrin and the process status is dropped,
                           // while the memory summary with two frozen apps stays as in the compact
                           // row above.
                           return new vyra::VyraSuiteQuickActionsStrip(VyraSuiteApp::kestrin, vm, std::nullopt,
                                                                       language, true, {}, bus(folder));
                       }}},
                     width, width < 1100);
    };
    // At 1100 the test width < 1100 is false, so the sheet may grow to fit its chips. At 620 it is
    // true, so the width is held and the chips have to overflow.
    testsupport::writeEveryLook("suitewidgets", "strip", [strips] { return strips(1100); });
    // Narrower than its chips: the row scrolls sideways and is cut at the edge.
    testsupport::writeEveryLook("suitewidgets", "strip-narrow", [strips] { return strips(620); });
}

// The two flags give three states: running, finished (not running, completed), and stopped (both
// false), where the phase texts of the step it stopped at remain. A finished run takes its own
// title and detail instead of those of the phase.
vyra::KestrinOffloadLiveProgress run(bool running, bool completed, std::int64_t step, double fraction,
                                     std::string pressure) {
    struct Phase {
        const char* titleEN;
        const char* titleTR;
        const char* detailEN;
        const char* detailTR;
    };
    // The order matters: entry 0 belongs to step 1 and entry 3 to step 4.
    const Phase phases[] = {
        {"Measuring memory", "Bellek ölçülüyor", "Reading page statistics and swap usage",
         "Sayfa istatistikleri ve swap kullanımı okunuyor"},
        {"Freezing idle apps", "Pasif uygulamalar donduruluyor", "Safari, Mail and 3 more idle for over 10 minutes",
         "Safari, Mail ve 3 uygulama 10 dakikadır boşta"},
        {"Swap wave", "Swap dalgası", "Writing cold pages of the frozen apps to the disk pool “Main Pool”",
         "Donuk uygulamaların soğuk sayfaları “Main Pool” disk havuzuna yazılıyor"},
        {"Releasing memory", "Bellek iade ediliyor", "Verifying what was released", "İade edilen bellek doğrulanıyor"},
    };
    // Steps outside 1 to 4 borrow the nearest phase, so the array is not read past its end. Step 5
    // becomes 4 and picks index 3, "Releasing memory", while stepIndex below still says 5.
    const auto& phase = phases[std::clamp<std::int64_t>(step, 1, 4) - 1];
    vyra::KestrinOffloadLiveProgress progress;
    progress.isRunning = running;
    progress.isCompletedSummary = completed;
    progress.stepIndex = step;
    progress.totalSteps = 4;
    progress.fractionCompleted = fraction;
    progress.phaseTitleEN = completed ? "Offload finished" : phase.titleEN;
    progress.phaseTitleTR = completed ? "Rahatlatma tamamlandı" : phase.titleTR;
    progress.detailEN = completed ? "3.10 GB released, 5 apps frozen" : phase.detailEN;
    progress.detailTR = completed ? "3.10 GB iade edildi, 5 uygulama donduruldu" : phase.detailTR;
    // Derived from the fraction so that bytes and progress agree: 0.64 gives about 2.56 billion of
    // the 4 billion target. The cast cuts off any fraction of a byte.
    progress.allocatedBytes = static_cast<std::int64_t>(fraction * 4'000'000'000);
    progress.targetBytes = 4'000'000'000;
    progress.livePressure = std::move(pressure);
    return progress;
}

void shootBanners() {
    // Returns a row's maker instead of a widget. The progress is stored by value in the inner
    // lambda, so it outlives the run() temporary it came from, and the language is read only when
    // the banner is built. The two empty callbacks mean that pressing its controls does nothing
    // here.
    const auto banner = [](vyra::KestrinOffloadLiveProgress progress, bool compact) {
        return [progress = std::move(progress), compact]() -> QWidget* {
            return new vyra::VyraOffloadProgressBanner(progress, VyraLanguage::current(), compact, [] {}, [] {});
        };
    };
    const auto steps = [=] {
        return sheet({{text("Step 1, normal pressure", "Adım 1, normal basınç"), banner(run(true, false, 1, 0.06, "normal"), false)},
                      {text("Step 2, warning", "Adım 2, uyarı"), banner(run(true, false, 2, 0.31, "warning"), false)},
                      {text("Step 3, critical", "Adım 3, kritik"), banner(run(true, false, 3, 0.64, "critical"), false)},
                      {text("Step 4", "Adım 4"), banner(run(true, false, 4, 0.93, "normal"), false)}},
                     560);
    };
    const auto ends = [=] {
        // run() fixes the total at 4, so the total is raised by hand to make step 5 valid. The
        // texts are those of the fourth phase, through the clamp in run().
        auto beyond = run(true, false, 5, 0.97, "normal");
        beyond.totalSteps = 5;
        // A fraction of 0 also makes the allocated bytes 0, so the banner is given 0 of 0 bytes:
        // there is no ratio to compute from the target.
        auto empty = run(true, false, 1, 0, "normal");
        empty.targetBytes = 0;
        empty.detailEN.clear();
        empty.detailTR.clear();
        return sheet({{text("Finished under critical pressure", "Kritik basınçta tamamlandı"),
                       banner(run(false, true, 4, 1, "critical"), false)},
                      {text("Stopped at step 2", "Adım 2'de durdu"), banner(run(false, false, 2, 0.4, "warning"), false)},
                      {text("Step 5 of 5", "Adım 5/5"), banner(beyond, false)},
                      {text("Just started, no target, no detail", "Yeni başladı, hedef ve ayrıntı yok"), banner(empty, false)},
                      {text("Compact, running", "Kompakt, çalışıyor"), banner(run(true, false, 3, 0.64, "normal"), true)},
                      {text("Compact, finished", "Kompakt, tamamlandı"), banner(run(false, true, 4, 1, "normal"), true)}},
                     420, true);
    };
    testsupport::writeEveryLook("suitewidgets", "banner-steps", steps);
    testsupport::writeEveryLook("suitewidgets", "banner-ends", ends);
}

void shootPills() {
    const auto pill = [](VyraVirtualMemorySummary vm) {
        return [vm]() -> QWidget* {
            // The pill sits in a row of its own with a stretch behind it, which takes the leftover
            // width so that the pill needn't span the sheet. The zero margins keep its left edge
            // in line with the caption above.
            auto* holder = new QWidget;
            auto* row = new QHBoxLayout(holder);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(new vyra::VyraVirtualMemoryHeaderPill(vm, VyraLanguage::current(), [] {},
                                                                 vyra::VyraWorkspace::system()));
            row->addStretch();
            return holder;
        };
    };
    const auto pills = [=] {
        return sheet(
            {{text("No swap space, normal", "Swap alanı yok, normal"), pill(summary())},
             {text("Swap space unused", "Swap alanı kullanılmıyor"),
              pill(summary([](auto& s) { s.swapTotalBytes = 2'147'483'648; }))},
             {text("Warning, no expansion", "Uyarı, genişletme yok"),
              pill(summary([](auto& s) {
                  withSwap(s);
                  s.pressureLevel = "warning";
              }))},
             {text("Warning with a RAM disk", "RAM disk ile uyarı"),
              pill(summary([](auto& s) {
                  s.mountedRAMDiskCount = 1;
                  s.ramDiskTotalBytes = 1'000'000'000;
                  s.pressureLevel = "warning";
              }))},
             {text("Pool and swap in use", "Havuz ve swap kullanımda"),
              pill(summary([](auto& s) {
                  // Only the pool's virtual size is set; its actual disk bytes stay 0 and its name
                  // list stays empty, so this row shows a pool with a count and a size alone.
                  withSwap(s);
                  s.activeDiskPoolCount = 1;
                  s.diskPoolVirtualBytes = 2'000'000'000;
              }))},
             {text("Critical, every expansion", "Kritik, tüm genişletmeler"),
              pill(summary([](auto& s) {
                  // The helper's fields and those set after it don't overlap, so the order is free
                  // today. Keep the helper first, so that a field added to it later can't
                  // overwrite what this row sets.
                  withExpansions(s);
                  s.mountedRAMDiskCount = 1;
                  s.ramDiskTotalBytes = 1'000'000'000;
                  s.pressureLevel = "critical";
              }))}},
            520);
    };
    testsupport::writeEveryLook("suitewidgets", "pills", pills);
}

void shootCards(const std::filesystem::path& folder) {
    // Gives back a complete sheet builder for one card. The summary, width and folder are held by
    // value and can be reused for each look, while the card itself is built anew on each call with
    // the language of that moment. The sheet is fixed, so the card has to fit exactly the width
    // given, less the 18 pixel margins on each side.
    const auto card = [folder](VyraVirtualMemorySummary vm, int width) {
        return [=] {
            return sheet({{QString(), [=]() -> QWidget* {
                               return new vyra::VyraVirtualMemoryGaugeCard(
                                   vm, VyraLanguage::current(), vyra::VyraSuiteColors::expansionViolet(),
                                   VyraSuiteApp::drevon, {}, bus(folder));
                           }}},
                         width, true);
        };
    };
    testsupport::writeEveryLook("suitewidgets", "card-idle", card(summary(), 760));
    testsupport::writeEveryLook("suitewidgets", "card-swap", card(summary(withSwap), 760));
    testsupport::writeEveryLook("suitewidgets", "card-expansions", card(summary(withExpansions), 760));
    testsupport::writeEveryLook("suitewidgets", "card-critical", card(summary([](auto& s) {
                                                                          withExpansions(s);
                                                                          s.mountedRAMDiskCount = 1;
                                                                          s.ramDiskTotalBytes = 2'000'000'000;
                                                                          s.ramDiskNames = {"RAMDisk"};
                                                                          // Raises use from the baseline's 55% to about 99%:
                                                                          // 17 of 17.18 billion bytes, leaving some 180
                                                                          // million free.
                                                                          s.physicalUsedBytes = 17'000'000'000;
                                                                          s.pressureLevel = "critical";
                                                                      }),
                                                                      1000));
    testsupport::writeEveryLook("suitewidgets", "card-narrow", card(summary(withExpansions), 420));
}

// The order is part of the setup. The siblings are installed first, the shots that need them
// follow, and only after their bundles are deleted come the two shots without siblings. A new shot
// that expects siblings belongs before the deletion. The temporary folder is declared first and
// lives until the end, since each bus is opened on it.
void shootAll() {
    testsupport::TempDir folder("drevon-suite-screenshots");
    installSiblings();
    shootStrips(folder.path());
    shootBanners();
    shootPills();
    shootCards(folder.path());
    // Removes the whole Applications folder under the configured home, including anything there
    // that installSiblings didn't put in.
    std::filesystem::remove_all(host::paths::home() / "Applications");
    // This builder holds the folder by reference, which relies on it being used no later than
    // shootAll returns, when the folder object goes away.
    testsupport::writeEveryLook("suitewidgets", "strip-empty", [&folder] {
        return sheet({{text("No sibling installed: the strip shows nothing", "Kardeş uygulama yok: şerit boş"),
                       [&folder]() -> QWidget* {
                           return new vyra::VyraSuiteQuickActionsStrip(VyraSuiteApp::drevon, std::nullopt,
                                                                       std::nullopt, VyraLanguage::current(), false,
                                                                       {}, bus(folder.path()));
                       }}},
                     420);
    });
    // Uses the same swap summary and 760 pixel width as "card-swap", so the two images can be
    // compared; the accent colour differs too, cyan here and violet there.
    testsupport::writeEveryLook("suitewidgets", "card-no-sibling", [&folder] {
        return sheet({{QString(), [&folder]() -> QWidget* {
                           return new vyra::VyraVirtualMemoryGaugeCard(
                               summary(withSwap), VyraLanguage::current(), vyra::VyraSuiteColors::swapCyan(),
                               VyraSuiteApp::drevon, {}, bus(folder.path()));
                       }}},
                     760, true);
    });
}

}  // namespace

int main() { return testsupport::runScreenshotProgram("suitewidgets", shootAll); }
