// The studio's shared components on the studio's ground: the colour tables of its visual style, the glass card,
// the operation box with and without a subtitle, the drive bar for drives of several grades (with and without a
// health score, internal and external, with and without an NVMe model name), the scan-speed badges with and without
// a duration hint, and the placeholder bar; and a scan's status line as the screen shows it after its verdict
// changed mid-scan.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <array>
#include <memory>

#include "DrevonApp/App/ManualScheduler.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/ActiveDriveContextBar.hpp"
#include "DrevonApp/Views/ActiveOperationStatusBox.hpp"
#include "DrevonApp/Views/ScanSpeedBadge.hpp"
#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonApp/Views/SmartShimmerBar.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/SurfaceCardParts.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "UISupport/Screenshot.hpp"
#include "UISupport/TextChangeRepaint.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace {

using namespace drevon;

// Written out by hand, unlike the grades and latency tiers, which come from allCases. A new
// severity gets a swatch once it is added here.
constexpr std::array severities{SmartAttributeSeverity::ok, SmartAttributeSeverity::advisory,
                                SmartAttributeSeverity::warning, SmartAttributeSeverity::critical};
// Serves both the swatch row in colours() and the rows of badges(), so the order here is the order
// in both pictures.
constexpr std::array speedTiers{ScanSpeedTier::veryFast, ScanSpeedTier::fast, ScanSpeedTier::medium,
                                ScanSpeedTier::slow, ScanSpeedTier::ultraSlow};
using namespace drevon::app;
using vyra::VyraLanguage;

// Picks the wording for the language current at the moment of the call and returns finished text.
// A widget built with it keeps that wording, so a picture in another language needs the widget
// built again.
QString text(const char* en, const char* tr) {
    return QString::fromStdString(vyra::vyraText(en, tr, std::nullopt, VyraLanguage::current()));
}

QLabel* heading(const QString& content) {
    return vyra::vyraTextLabel(content, studioFont(StudioTextStyle::caption, QFont::Bold),
                               vyra::VyraGlassTokens::textSecondary());
}

// Takes over a layout that has no parent yet: adding it to the ground's own column makes the
// widgets in it children of the ground, so the returned pointer owns the whole tree. The stretch
// at the end takes the spare height and keeps the content at the top at its natural size.
std::unique_ptr<QWidget> onGround(QLayout* content) {
    auto ground = std::make_unique<vyra::VyraGroundBackground>(vyra::VyraProductPalette::deepCyan);
    auto* column = new QVBoxLayout(ground.get());
    column->setContentsMargins(20, 20, 20, 20);
    column->addLayout(content);
    column->addStretch(1);
    return ground;
}

class Swatch : public QWidget {
public:
    explicit Swatch(QColor color) : color_(color) { setFixedSize(28, 18); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, 60), 1));
        painter.setBrush(color_);
        // The half-pixel inset puts the middle of the one-pixel outline on pixel centres: for 28
        // by 18 the path runs from 0.5 to 27.5 and from 0.5 to 17.5, so the stroke fills the
        // outermost pixels exactly. On the plain rectangle half of it would fall outside the
        // widget and be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }

private:
    QColor color_;
};

// The element type selects the overload of SmartVisualStyle::color, so an enum can have a row once
// such an overload exists for it. The row is returned without a parent; the layout it is added to
// must take it over.
template <class Enum, std::size_t count>
QWidget* swatchRow(const QString& title, const std::array<Enum, count>& cases) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* label = heading(title);
    // The same width as the accents label in colours(), so that the swatches of all rows start at
    // the same x whatever the length of the title.
    label->setFixedWidth(110);
    layout->addWidget(label);
    for (const auto value : cases) {
        layout->addWidget(new Swatch(vyra::toQColor(SmartVisualStyle::color(value))));
    }
    layout->addStretch(1);
    return row;
}

std::unique_ptr<QWidget> colours() {
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    // Built by hand because the two accents are separate functions, not values of an enum that
    // swatchRow could walk through.
    auto* accents = new QHBoxLayout;
    auto* accentLabel = heading(text("Accents", "Vurgular"));
    accentLabel->setFixedWidth(110);
    accents->addWidget(accentLabel);
    accents->addWidget(new Swatch(vyra::toQColor(SmartVisualStyle::accent())));
    accents->addWidget(new Swatch(vyra::toQColor(SmartVisualStyle::secondaryAccent())));
    accents->addStretch(1);
    column->addLayout(accents);
    column->addWidget(swatchRow(text("Health grades", "Sağlık notları"), allCases(host::Tag<DriveHealthGrade>{})));
    column->addWidget(swatchRow(text("Severities", "Önem dereceleri"), severities));
    column->addWidget(swatchRow(text("Latency tiers", "Gecikme sınıfları"), allCases(host::Tag<SurfaceLatencyTier>{})));
    column->addWidget(swatchRow(text("Speed tiers", "Hız sınıfları"), speedTiers));
    return onGround(column);
}

std::unique_ptr<QWidget> cardsAndBoxes() {
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    auto* inside = new QVBoxLayout;
    auto* content = new QWidget;
    // The layout is installed before it is filled, so the labels added below become children of
    // this widget and go with it into the card.
    content->setLayout(inside);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(vyra::vyraTextLabel(text("S.M.A.R.T. Attributes", "S.M.A.R.T. Nitelikleri"),
                                          studioFont(StudioTextStyle::subheadline, QFont::Bold), vyra::VyraColor::white(1)));
    inside->addWidget(vyra::vyraTextLabel(text("Every section of a tab sits in a card like this one.",
                                               "Bir sekmenin her bölümü bunun gibi bir kartın içindedir."),
                                          studioFont(StudioTextStyle::caption), vyra::VyraGlassTokens::textSecondary()));
    column->addWidget(new SmartGlassCard(14, content));
    column->addWidget(new ActiveOperationStatusBox(
        text("Surface scan running…", "Yüzey taraması sürüyor…"),
        text("Reading /dev/sdb at 512 MB/s; 38 % of 1.00 TB done, about 12 minutes left. Bad blocks so far: 0.",
             "/dev/sdb 512 MB/s ile okunuyor; 1,00 TB'ın %38'i bitti, yaklaşık 12 dakika kaldı. Şimdiye dek bozuk blok: 0.")));
    column->addWidget(new ActiveOperationStatusBox(text("Exporting report…", "Rapor dışa aktarılıyor…"), ""));
    column->addWidget(heading(text("Loading placeholder", "Yükleniyor yer tutucusu")));
    column->addWidget(new SmartShimmerBar(14, 7));
    column->addWidget(new SmartShimmerBar(40, 10));
    return onGround(column);
}

// One row per speed tier, the plain badge in column 0 and the hinted one in column 1, which lets
// the two widths be compared side by side.
std::unique_ptr<QWidget> badges() {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    int row = 0;
    for (const auto tier : speedTiers) {
        auto* plain = new ScanSpeedBadge(tier, VyraLanguage::current(), std::nullopt);
        auto* hinted = new ScanSpeedBadge(tier, VyraLanguage::current(),
                                          vyra::vyraText("~2 h / TB", "~2 sa / TB", std::nullopt, VyraLanguage::current()));
        grid->addWidget(plain, row, 0, Qt::AlignLeft);
        grid->addWidget(hinted, row, 1, Qt::AlignLeft);
        ++row;
    }
    // After the loop the row counter is 5, one past the last tier. This row stays German in every
    // picture, since it names its language instead of asking for the current one.
    grid->addWidget(heading("Deutsch"), row, 0, Qt::AlignLeft);
    grid->addWidget(new ScanSpeedBadge(ScanSpeedTier::slow, VyraLanguage::de, "~4 h"), row, 1, Qt::AlignLeft);
    // Column 2 holds nothing and takes the spare width, so the badge columns stay together at the
    // left.
    grid->setColumnStretch(2, 1);
    return onGround(grid);
}

// Answers with the drives it was given.
class ShownDrives final : public DriveInspection {
public:
    explicit ShownDrives(std::vector<DriveDiagnosticReport> drives) : drives_(std::move(drives)) {}
    // Returns a copy and ignores the settings, so a repeated refresh finds the same drives again.
    std::vector<DriveDiagnosticReport> inspectAllDrives(const SmartMonitorSettings&) const override { return drives_; }
    std::optional<std::filesystem::path> locateSmartctl() const override { return std::nullopt; }

private:
    std::vector<DriveDiagnosticReport> drives_;
};

DriveDiagnosticReport drive(std::string id, std::string name, DriveHealthGrade grade, std::optional<std::int64_t> score,
                            bool internal, std::int64_t sizeBytes, std::optional<std::string> nvmeModel = std::nullopt) {
    DriveDiagnosticReport report;
    report.id = id;
    // The id is needed twice: it is copied into the report first and moved from here. With the two
    // lines swapped the report would get a moved-from string.
    report.physicalDisk.id = std::move(id);
    report.physicalDisk.mediaName = std::move(name);
    report.physicalDisk.isInternal = internal;
    report.physicalDisk.sizeBytes = sizeBytes;
    report.healthGrade = grade;
    report.healthScore = score;
    report.smartSource = SmartTelemetrySource::smartctlJSON;  // graded on its own counters
    // Tests whether a name was passed, not what it says: any name creates the telemetry record,
    // while nullopt leaves the report without one.
    if (nvmeModel) {
        NVMeExtendedTelemetry nvme;
        nvme.modelName = *nvmeModel;
        report.nvmeTelemetry = nvme;
    }
    return report;
}

// One studio per drive shown, each with its drive selected.
struct Studio {
    // Declared before the view model that is built on it. Members are destroyed in reverse order,
    // so the view model goes first and the scheduler is still there while it does.
    ManualScheduler scheduler;
    std::unique_ptr<RedidIvuzuvViewModel> viewModel;
};

// Returns a studio whose drives have already arrived. The refresh completes through work posted to
// the scheduler, and the loop runs that work on this thread until loading ends; without it the
// bars could be drawn before there is a drive to show.
std::unique_ptr<Studio> studioOf(std::vector<DriveDiagnosticReport> drives) {
    auto studio = std::make_unique<Studio>();
    auto services = StudioServices::standard();
    // Must be replaced before the view model is constructed, because the services are handed over
    // in its constructor.
    services.inspection = std::make_shared<ShownDrives>(std::move(drives));
    studio->viewModel = std::make_unique<RedidIvuzuvViewModel>(studio->scheduler, services);
    studio->viewModel->refreshAllDrives();
    while (studio->viewModel->isLoadingDrives()) studio->scheduler.waitAndRunPosted();
    return studio;
}

// Builds new bars for each look on view models that live on in the caller, so the drives are
// inspected once and not again for each language and colour scheme.
std::unique_ptr<QWidget> driveBars(const std::vector<std::unique_ptr<Studio>>& studios) {
    // Narrower than the long name needs, so that it shows shortened.
    auto* strip = new QWidget;
    // With the ground's margins of 20 on both sides this fills the 620 pixel wide picture exactly:
    // 620 - 2 * 20 = 580.
    strip->setFixedWidth(580);
    auto* bars = new QVBoxLayout(strip);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(10);
    for (const auto& studio : studios) {
        // The view models outlive a single look and would otherwise keep the language of the
        // previous one, so it is set before the bar is built.
        studio->viewModel->setLanguage(VyraLanguage::current());
        bars->addWidget(new ActiveDriveContextBar(*studio->viewModel));
    }
    auto* column = new QVBoxLayout;
    column->addWidget(strip);
    return onGround(column);
}

// The status line of a scan on its card, turned mid-scan from the healthy verdict to the notice of slow reads, as
// the window's own pixels hold it afterwards (a fresh drawing would hide a line that repaints too little).
void shootStatusLineChange() {
    SurfaceScanSummary healthy;
    healthy.totalCells = 256;
    // A copy, so the two verdicts differ through the slow count alone: 80 of 256 cells, about 31
    // %.
    auto slow = healthy;
    slow.slowCount = 80;
    for (const auto language : {VyraLanguage::en, VyraLanguage::tr}) {
        for (const bool dark : {false, true}) {
            const testsupport::ScreenshotShot shot{"shared-components", "status-line-changed-mid-scan", QSize(460, 110),
                                                   1, language, dark};
            // Language and colour scheme are set before the label, card and ground are created, so
            // that these are built under the look that the file name states.
            VyraLanguage::setCurrent(language);
            testsupport::useColorScheme(dark);
            const auto verdict = [language](const SurfaceScanSummary& summary) {
                return language == VyraLanguage::tr ? summary.surfaceVerdictTR() : summary.surfaceVerdictEN();
            };
            // Kept as a plain pointer because the change below needs it again. The card takes it
            // over and the window owns the card, so it is valid as long as this round's window is.
            auto* status = surfaceLabel(studioFont(StudioTextStyle::caption, QFont::DemiBold),
                                        SmartVisualStyle::accent(), true);
            setSurfaceLabel(status, verdict(healthy), SmartVisualStyle::accent());
            auto* column = new QVBoxLayout;
            column->addWidget(new SmartGlassCard(14, status));
            auto window = onGround(column);
            window->resize(shot.size);
            // The change is passed as a function, not made here, so that it happens after the
            // window has been drawn with the healthy verdict. It captures by reference and must
            // run before this round ends.
            const std::function<void()> changes[] = {
                [&] { setSurfaceLabel(status, verdict(slow), SmartVisualStyle::accent()); }};
            const auto path = testsupport::screenshotPath(shot);
            // Saving an image does not create missing folders, so they are made first.
            std::filesystem::create_directories(path.parent_path());
            // save reports failure only through its result; the exception keeps a picture that was
            // not written from passing unnoticed.
            if (!testsupport::pixelsOnScreen(*window, changes).save(QString::fromStdString(path.string()), "PNG")) {
                throw std::runtime_error("could not write " + path.string());
            }
        }
    }
}

void shootAll() {
    shootStatusLineChange();
    testsupport::writeEveryLook("shared-components", "visual-style", colours, QSize(420, 200));
    testsupport::writeEveryLook("shared-components", "cards-and-boxes", cardsAndBoxes, QSize(460, 380));
    testsupport::writeEveryLook("shared-components", "scan-speed-badges", badges, QSize(320, 250));

    // Lives until the end of the function, because the factory at the bottom captures it by
    // reference and the bars are built on its view models.
    std::vector<std::unique_ptr<Studio>> studios;
    studios.push_back(studioOf({drive("sda", "Samsung SSD 870 EVO 1TB", DriveHealthGrade::excellent, 98, true,
                                      1'000'204'886'016)}));
    studios.push_back(studioOf({drive("nvme0n1", "", DriveHealthGrade::good, 86, true, 512'110'190'592,
                                      "WD_BLACK SN850X 2000GB")}));
    studios.push_back(studioOf({drive("sdb", "Backup Plus Hub", DriveHealthGrade::warning, 64, false,
                                      8'001'563'222'016, "")}));
    studios.push_back(studioOf({drive("sdc", "Ultra Fit", DriveHealthGrade::critical, 31, false, 32'017'047'552)}));
    studios.push_back(studioOf({drive("sdd", "Old Archive With A Very Long Model Name That Will Not Fit The Strip",
                                      DriveHealthGrade::failing, 7, false, 2'000'398'934'016)}));
    // A drive without any score, paired with the unknown grade: nullopt here is distinct from a
    // score of 0.
    studios.push_back(studioOf({drive("sde", "USB Bridge Enclosure", DriveHealthGrade::unknown, std::nullopt, false,
                                      4'000'787'030'016)}));
    studios.push_back(studioOf({}));  // no drives: the bar shows nothing
    testsupport::writeEveryLook("shared-components", "drive-context-bars", [&] { return driveBars(studios); },
                                QSize(620, 420));
}

}  // namespace

// shootAll is passed as a function and not called here, since no widget may be created before the
// QApplication exists.
int main() { return testsupport::runScreenshotProgram("shared-components", shootAll); }
