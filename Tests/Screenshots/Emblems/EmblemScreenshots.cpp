// Every suite emblem as the studio shows it: white glass on a product ground, and as a template tinted with the
// text colour, at 16, 32, 128 and 512 points, light and dark.
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "UISupport/Screenshot.hpp"
#include "VyraKit/Design/Emblems/VyraAppEmblem.hpp"
#include "VyraKit/Design/VyraProductPalette.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace {

using vyra::VyraAppIdentity;

// A square of the emerald ground with a glass emblem on it.
class GroundTile : public QWidget {
public:
    // `margin()` reads `size_`, which the initialiser sets before the body runs. A size of 128
    // gives a margin of 16 and so a tile 160 points square.
    GroundTile(VyraAppIdentity app, int size) : size_(size) {
        setFixedSize(size + 2 * margin(), size + 2 * margin());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(margin(), margin(), margin(), margin());
        // The layout makes the tile the emblem's parent, so the tile deletes it. The last argument
        // is false here for the glass form; `emblemCell` passes true for the template.
        layout->addWidget(new vyra::VyraAppEmblem(app, size, false));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto stops = vyra::groundStops(vyra::VyraProductPalette::deepEmerald);
        QLinearGradient ground(rect().topLeft(), rect().bottomRight());
        ground.setColorAt(0, vyra::toQColor(stops.topLeft));
        ground.setColorAt(0.5, vyra::toQColor(stops.middle));
        ground.setColorAt(1, vyra::toQColor(stops.bottomRight));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without this the painter's default pen would draw a thin outline round the tile.
        painter.setPen(Qt::NoPen);
        painter.setBrush(ground);
        painter.drawRoundedRect(rect(), margin(), margin());
    }

private:
    // Serves both as the space round the emblem and as the corner radius. It is an eighth of the
    // size but at least 4: sizes 16 and 32 both give 4, 128 gives 16 and 512 gives 64.
    int margin() const { return std::max(4, size_ / 8); }
    int size_;
};

// One emblem: on the ground, as a template, and its raw value.
QWidget* emblemCell(VyraAppIdentity app, int size) {
    // Made without a parent; the layout the caller adds the cell to takes it over.
    auto* cell = new QWidget;
    auto* layout = new QGridLayout(cell);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new GroundTile(app, size), 0, 0);
    layout->addWidget(new vyra::VyraAppEmblem(app, size, true), 0, 1, Qt::AlignCenter);
    // The length goes along with the pointer, so the text needs no closing zero.
    auto* name = new QLabel(QString::fromUtf8(rawValue(app).data(), static_cast<int>(rawValue(app).size())));
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name, 1, 0, 1, 2);
    return cell;
}

// Fills the grid row by row in the order of `allCases`. `columns` is a divisor and must not be
// zero; with 10 columns, index 12 lands in row 1, column 2.
std::unique_ptr<QWidget> sheet(int size, int columns) {
    auto widget = std::make_unique<QWidget>();
    auto* grid = new QGridLayout(widget.get());
    grid->setSpacing(6);
    int index = 0;
    for (const auto app : allCases(host::Tag<VyraAppIdentity>{})) {
        grid->addWidget(emblemCell(app, size), index / columns, index % columns);
        ++index;
    }
    return widget;
}

void shootAll() {
    struct Sheet {
        int size;
        int columns;
        std::vector<double> scales;
    };
    const Sheet sheets[] = {{16, 10, {1, 2}}, {32, 10, {1, 2}}, {128, 8, {1}}};
    for (const bool dark : {false, true}) {
        for (const auto& s : sheets) {
            for (const double scale : s.scales) {
                // Built to learn the size hint; the callback below builds a fresh sheet for the
                // picture. The table gives 2 + 2 + 1 shots, so 5 for each appearance and 10 in
                // all.
                const auto probe = sheet(s.size, s.columns);
                const testsupport::ScreenshotShot shot{"emblems", fmt::format("sheet-{}pt", s.size),
                                                       probe->sizeHint(), scale, vyra::VyraLanguage::en, dark};
                testsupport::writeScreenshot(shot, [&] { return sheet(s.size, s.columns); });
            }
        }
        for (const auto app : allCases(host::Tag<VyraAppIdentity>{})) {
            // Runs once for the size hint and is then handed on for the picture, so both use the
            // same construction.
            const auto make = [app] {
                auto widget = std::make_unique<QWidget>();
                auto* layout = new QVBoxLayout(widget.get());
                layout->addWidget(emblemCell(app, 512));
                return widget;
            };
            const testsupport::ScreenshotShot shot{"emblems", fmt::format("512pt-{}", rawValue(app)),
                                                   make()->sizeHint(), 1, vyra::VyraLanguage::en, dark};
            testsupport::writeScreenshot(shot, make);
        }
    }
}

}  // namespace

int main() { return testsupport::runScreenshotProgram("emblems", shootAll); }
