/*
 * Paints named symbols in one tint from two sources: icons of the desktop theme, recoloured and
 * cached, and vector paths built here in fractions of a square. vyraPaintSymbol centres the
 * largest square in the caller's box, picks an own shape by name, otherwise tries the theme icon,
 * and draws a plain ring when that gives nothing. Theme lookups go through themedIcon, which sets
 * up the search paths before the first one. A new own shape needs both a table entry with an empty
 * icon name and a branch in vyraPaintSymbol.
 */
#include "VyraKit/Design/VyraSymbol.hpp"

#include <QCache>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace vyra {
namespace {

// Symbols that are shapes of our own are marked by an empty icon name.
// Sized by its entries, so additions never touch a count.
constexpr std::pair<std::string_view, std::string_view> symbolTable[] = {
    {"globe", "globe"},
    {"checkmark", ""},  // the theme's "checkmark" at menu sizes is a filled badge
    {"bubble.left.and.exclamationmark.bubble.right", ""},  // the theme's "dialog-messages" is one bubble
    {"exclamationmark.triangle.fill", ""},
    {"checkmark.circle.fill", ""},
    {"tag.fill", "tag"},
    // The health overview's drive header, actions, tiles and sections.
    {"cpu", "cpu"},
    {"cable.connector", "network-wired"},
    {"internaldrive", "drive-harddisk-symbolic"},
    {"waveform.path.ecg", "view-media-visualization"},
    {"externaldrive.badge.questionmark", "drive-removable-media-symbolic"},
    {"square.grid.3x3.topleft.filled", "view-grid"},
    {"lifepreserver", "help-contents"},
    {"lifepreserver.fill", "help-contents"},
    {"checkmark.shield", "security-high"},
    {"checkmark.shield.fill", "security-high"},
    {"lock.open.trianglebadge.exclamationmark", "object-unlocked"},
    {"lock.trianglebadge.exclamationmark.fill", "object-locked"},
    {"eject.fill", "media-eject"},
    {"exclamationmark.octagon.fill", ""},
    {"info.circle.fill", "help-about"},
    {"hourglass", "chronometer"},
    {"flame.fill", "hotspot"},
    {"square.and.arrow.down.on.square", "document-save-all"},
    {"clock.fill", "clock"},
    {"power", "system-shutdown"},
    {"list.bullet.rectangle.portrait", "view-list-details"},
    {"heart.text.square.fill", "love"},
    {"gauge.with.dots.needle.67percent", "speedometer"},
    {"chart.xyaxis.line", "office-chart-line"},
    {"slider.horizontal.3", "configure"},
    {"shield.checkered", "security-high"},
    {"doc.richtext", "document-export"},
    {"stethoscope", "system-search"},
    {"clock.arrow.circlepath", "view-history"},
    {"doc.text.magnifyingglass", "document-preview"},
    {"arrow.clockwise", "view-refresh"},
    {"doc.on.doc", "edit-copy"},
    {"folder", "folder"},
    {"folder.fill", "folder"},
    {"trash", "edit-delete"},
    {"xmark.circle.fill", "window-close"},
    {"internaldrive.fill", "drive-harddisk"},
    {"externaldrive.fill", "drive-removable-media-usb"},
    {"ladybug.fill", ""},
    {"sparkles", "draw-star"},
    {"lightbulb.fill", "games-hint"},
    {"bubble.left.and.bubble.right.fill", "dialog-messages"},
    {"photo.on.rectangle.angled", "insert-image"},
    {"doc.on.clipboard", "edit-paste"},
    {"plus.circle", "list-add"},
    {"safari", "compass"},
    {"checkmark.seal.fill", ""},
    {"xmark", "dialog-close"},
    {"circle", ""},
    {"bolt.fill", ""},
    {"bolt.circle.fill", ""},
    {"sun.max.fill", "weather-clear"},
    {"externaldrive.badge.timemachine", "drive-harddisk-symbolic"},
    {"memorychip", "media-flash-memory-stick"},
    {"stop.fill", "media-playback-stop"},
    {"bolt.shield.fill", "security-high"},
    {"checkmark.rectangle.stack.fill", "dialog-ok-apply"},
    {"xmark.octagon.fill", "process-stop"},
    {"scope", "crosshairs"},
    {"radar", "find-location"},
    {"dot.radiowaves.left.and.right", "network-wireless-hotspot"},
    {"chart.bar.xaxis", "office-chart-bar"},
    {"chart.line.uptrend.xyaxis", "office-chart-line"},
    {"rectangle.inset.topright.filled", "window"},
    {"thermometer.medium", "temperature-normal"},
    {"bolt.trianglebadge.exclamationmark", "data-warning"},
    {"square.grid.2x2.fill", "view-grid"},
    {"pause.fill", "media-playback-pause"},
    {"play.fill", "media-playback-start"},
    {"magnifyingglass.circle.fill", "system-search"},
    {"square.and.arrow.up", "document-export"},
    {"map", "map-flat"},
    {"list.bullet.clipboard", "view-list-details"},
    {"arrow.triangle.2.circlepath", "view-refresh"},
    {"chart.line.downtrend.xyaxis", "office-chart-line"},
    {"checkmark.arrow.trianglehead.counterclockwise", "view-refresh"},
    // The health overview's telemetry cards.
    {"folder.badge.gearshape", "folder-script"},
    {"arrow.turn.down.right", "arrow-right"},
    {"waveform.and.magnifyingglass", "system-search"},
    {"cpu.fill", "media-flash-memory-stick"},
    {"number", "format-number-percent"},
    {"bolt.horizontal.fill", "flash"},
    {"tortoise.fill", "speedometer"},
    {"bolt.trianglebadge.exclamationmark.fill", "dialog-warning"},
    {"barcode", "view-barcode"},
    {"square.grid.2x2", "view-grid"},
    {"rectangle.split.3x1", "view-split-left-right"},
    {"waveform.path.ecg.rectangle", "office-chart-line"},
    {"pause.circle.fill", "media-playback-pause"},
    {"play.circle.fill", "media-playback-start"},
    {"calendar.badge.clock", "view-calendar-time-spent"},
    {"cylinder.split.1x2.fill", "drive-partition"},
    {"lock.shield.fill", "object-locked"},
    {"lock.fill", "object-locked"},
    {"lock.open", "object-unlocked"},
    {"camera.metering.matrix", "camera-photo"},
    {"sparkles.rectangle.stack", "edit-clear-all"},
    {"chevron.right", "arrow-right"},
    {"chevron.down", "arrow-down"},
    {"flame.circle.fill", "tools-media-optical-burn"},
    {"app.fill", "application-x-executable"},
    {"curlybraces", "code-context"},
    {"tablecells.fill", "table"},
};

// Searches the table from the top, so the first of two equal names would win. The pointer refers
// to static data and stays valid; null means the symbol is unknown.
const std::pair<std::string_view, std::string_view>* entryOf(std::string_view symbol) {
    for (const auto& entry : symbolTable) {
        if (entry.first == symbol) return &entry;
    }
    return nullptr;
}

// Qt searches only its resources for themes unless a desktop platform theme says otherwise (offscreen, for one).
void useBreezeTheme() {
    static std::once_flag once;
    // The theme settings belong to the whole process. They are applied at the first lookup and not
    // again, so a theme set elsewhere afterwards is not overwritten.
    std::call_once(once, [] {
        QStringList paths;
        const char* dataDirs = std::getenv("XDG_DATA_DIRS");
        // "/usr/local/share:/usr/share" gives "/usr/local/share/icons" and then
        // "/usr/share/icons", keeping the variable's order of precedence. Skipping empty parts
        // stops a stray colon from adding "/icons" at the root.
        for (const auto& dir : QString::fromLocal8Bit(dataDirs ? dataDirs : "").split(':', Qt::SkipEmptyParts)) {
            paths << dir + "/icons";
        }
        // Reached when the variable is unset, empty or holds nothing but colons.
        if (paths.isEmpty()) paths << "/usr/share/icons";
        // This replaces the whole list of search paths instead of adding to it.
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName("breeze");
    });
}

QIcon themedIcon(std::string_view name) {
    useBreezeTheme();
    // A string_view need not end in a null character, so the length is passed along. A name the
    // theme lacks comes back as a null icon, which the callers test for.
    return QIcon::fromTheme(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

// The theme icon's shape in the tint colour, `side` pixels square; a null picture when the theme has no such icon.
// Views repaint the same few symbols over and over, so each tinted picture is made once and kept (painting happens
// on the main thread only).
QImage tintedIcon(std::string_view name, int side, const QColor& tint) {
    // The limit is 8 × 1,048,576 = 8,388,608 bytes. A picture of 32 by 32 pixels at 4 bytes each
    // costs 4,096, so about 2,048 of them fit before the least recently used are dropped.
    static QCache<QString, QImage> made(8 << 20);  // bytes
    // Name, side and tint together identify a picture: "folder" at 32 pixels in opaque red has the
    // key "folder/32/ffff0000". The tint is reduced to 8 bits per channel, alpha included, so
    // colours that differ by less than that share an entry.
    const auto key = QStringLiteral("%1/%2/%3")
                         .arg(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())))
                         .arg(side)
                         .arg(tint.rgba64().toArgb32(), 0, 16);
    // QImage shares its pixels between copies, so returning one by value is cheap and stays valid
    // after the cache drops its own.
    if (const auto* known = made.object(key)) return *known;
    const QIcon icon = themedIcon(name);
    QImage image;
    if (!icon.isNull()) {
        // The tinting below relies on the alpha channel, so the picture is converted to a format
        // that has one.
        image = icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tintPainter(&image);
        // SourceIn writes the tint multiplied by the alpha already in the picture. The icon's own
        // colours vanish, its soft edges remain, and clear pixels stay clear; a half-transparent
        // tint makes a solid pixel half transparent.
        tintPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tintPainter.fillRect(image.rect(), tint);
    }
    // A missing icon is remembered too, as a null image of cost 1, so it is not looked up again on
    // each repaint. The cache owns the new copy and may delete it at once if it exceeds the limit,
    // which is why the local image is the one returned.
    made.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
    return image;
}

// The theme icon in the tint colour, at the painter's resolution; false when the theme has no such icon.
bool paintTinted(QPainter& painter, std::string_view name, const QRectF& square, const QColor& tint) {
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // Rounding up avoids asking for fewer pixels than the square covers: 16 units at a ratio of
    // 1.5 ask for 24 pixels, and 16.5 at 1.25 give 20.625, hence 21.
    const QImage image = tintedIcon(name, static_cast<int>(std::ceil(square.width() * ratio)), tint);
    if (image.isNull()) return false;
    painter.save();
    // The picture may differ slightly in size from the square because of the rounding, so drawing
    // it can involve scaling, which this smooths.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(square, image);
    painter.restore();
    return true;
}

// A filled warning triangle with the exclamation mark cut out.
QPainterPath warningTriangle(const QRectF& s) {
    QPainterPath path;
    // In a 100-unit square the tip is at (50, 6) and the base runs from (2, 92) to (98, 92).
    path.moveTo(s.center().x(), s.top() + s.height() * 0.06);
    path.lineTo(s.right() - s.width() * 0.02, s.bottom() - s.height() * 0.08);
    path.lineTo(s.left() + s.width() * 0.02, s.bottom() - s.height() * 0.08);
    path.closeSubpath();
    const double w = s.width() * 0.11;
    QPainterPath mark;
    mark.addRoundedRect(QRectF(s.center().x() - w / 2, s.top() + s.height() * 0.34, w, s.height() * 0.3), w / 2,
                        w / 2);
    mark.addEllipse(QPointF(s.center().x(), s.top() + s.height() * 0.75), w * 0.62, w * 0.62);
    // Subtracting makes the mark a real hole, so whatever lies beneath shows through and no
    // background colour has to be known.
    return path.subtracted(mark);
}

// A filled octagon with an upright exclamation mark cut out.
QPainterPath exclamationOctagon(const QRectF& s) {
    QPainterPath octagon;
    const double inset = s.width() * 0.04;
    const QRectF r = s.adjusted(inset, inset, -inset, -inset);
    // A regular octagon needs a corner cut of about 0.293 of its width, so 0.29 comes close. In a
    // 100-unit square r is 92 wide and the cut is 26.7, which gives straight sides of 38.6 and
    // slanted ones of 37.7.
    const double cut = r.width() * 0.29;
    octagon.moveTo(r.left() + cut, r.top());
    octagon.lineTo(r.right() - cut, r.top());
    octagon.lineTo(r.right(), r.top() + cut);
    octagon.lineTo(r.right(), r.bottom() - cut);
    octagon.lineTo(r.right() - cut, r.bottom());
    octagon.lineTo(r.left() + cut, r.bottom());
    octagon.lineTo(r.left(), r.bottom() - cut);
    octagon.lineTo(r.left(), r.top() + cut);
    octagon.closeSubpath();
    const double w = s.width() * 0.12;
    QPainterPath mark;
    mark.addRoundedRect(QRectF(s.center().x() - w / 2, s.top() + s.height() * 0.22, w, s.height() * 0.36), w / 2, w / 2);
    mark.addEllipse(QPointF(s.center().x(), s.top() + s.height() * 0.74), w * 0.62, w * 0.62);
    return octagon.subtracted(mark);
}

// A check mark of round strokes, `weight` of the box wide, with its corner at (0.44, 0.67) of the box.
QPainterPath tick(const QRectF& s, double weight) {
    QPainterPath line;
    line.moveTo(s.left() + s.width() * 0.28, s.top() + s.height() * 0.52);
    line.lineTo(s.left() + s.width() * 0.44, s.top() + s.height() * 0.67);
    line.lineTo(s.left() + s.width() * 0.72, s.top() + s.height() * 0.35);
    // The stroker turns the open line into a closed outline, so the tick can be filled like the
    // other shapes or subtracted from one. The round caps reach half the stroke's width past the
    // end points.
    QPainterPathStroker stroker;
    stroker.setWidth(s.width() * weight);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line);
}

// A filled circle with the check mark cut out.
QPainterPath checkCircle(const QRectF& s) {
    QPainterPath circle;
    circle.addEllipse(s.adjusted(s.width() * 0.04, s.height() * 0.04, -s.width() * 0.04, -s.height() * 0.04));
    // The tick stays inside the disc, so the disc's rim is unbroken.
    return circle.subtracted(tick(s, 0.11));
}

// A ladybird seen from above: a round shell split down the middle with two spots, under a small head.
QPainterPath ladybug(const QRectF& s) {
    // Maps fractions of the box, measured from its top left corner, to painter coordinates.
    const auto at = [&](double x, double y) { return QPointF(s.left() + s.width() * x, s.top() + s.height() * y); };
    QPainterPath body;
    body.addEllipse(at(0.5, 0.6), s.width() * 0.4, s.height() * 0.37);
    body.addEllipse(at(0.5, 0.2), s.width() * 0.17, s.height() * 0.15);
    QPainterPath marks;
    // The slit starts at 0.3, below the shell's top at 0.23, and runs to 1.0, past its bottom at
    // 0.97, so it cuts right through the lower rim.
    marks.addRect(QRectF(at(0.47, 0.3), QSizeF(s.width() * 0.06, s.height() * 0.7)));
    // Four spots are mirrored about x = 0.5: the upper pair has a radius of 0.08, the lower pair
    // 0.06.
    marks.addEllipse(at(0.3, 0.58), s.width() * 0.08, s.height() * 0.08);
    marks.addEllipse(at(0.7, 0.58), s.width() * 0.08, s.height() * 0.08);
    marks.addEllipse(at(0.34, 0.8), s.width() * 0.06, s.height() * 0.06);
    marks.addEllipse(at(0.66, 0.8), s.width() * 0.06, s.height() * 0.06);
    return body.simplified().subtracted(marks);
}

// A lightning bolt filling the box's height.
QPainterPath bolt(const QRectF& s) {
    const std::pair<double, double> corners[] = {{0.60, 0.04}, {0.22, 0.56}, {0.47, 0.56}, {0.40, 0.96},
                                                 {0.78, 0.42}, {0.53, 0.42}};
    QPainterPath path;
    for (const auto& [x, y] : corners) {
        const QPointF point(s.left() + s.width() * x, s.top() + s.height() * y);
        // The path has no elements only at the first corner, which therefore starts the outline;
        // the other five add lines, and closing the path draws the last side.
        if (path.elementCount() == 0) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
    }
    path.closeSubpath();
    return path;
}

// A filled circle with a smaller bolt cut out.
QPainterPath boltCircle(const QRectF& s) {
    QPainterPath circle;
    circle.addEllipse(s.adjusted(s.width() * 0.04, s.height() * 0.04, -s.width() * 0.04, -s.height() * 0.04));
    // The bolt gets the middle 60 percent of the box. In a 100-unit square it spans 22.4 to 77.6
    // vertically, well inside the disc, which reaches from 4 to 96.
    const double inset = s.width() * 0.2;
    return circle.subtracted(bolt(s.adjusted(inset, inset, -inset, -inset)));
}

// A speech bubble in `r` whose tail leaves its bottom edge at `tailBase` (a fraction of its width) and ends at `tip`.
QPainterPath speechBubble(const QRectF& r, double tailBase, QPointF tip) {
    QPainterPath bubble;
    const double radius = r.height() * 0.42;
    bubble.addRoundedRect(r, radius, radius);
    const double x = r.left() + r.width() * tailBase;
    const double half = r.width() * 0.11;
    QPainterPath tail;
    // The tail's base lies half a corner radius above the bottom edge, inside the bubble, so the
    // union joins them without a seam. For the front bubble in a 100-unit square the radius is 21,
    // and the base is at 69.5 while the bottom edge is at 80.
    tail.moveTo(x - half, r.bottom() - radius * 0.5);
    tail.lineTo(x + half, r.bottom() - radius * 0.5);
    tail.lineTo(tip);
    tail.closeSubpath();
    return bubble.united(tail);
}

// Two speech bubbles: the front one on the left with an exclamation mark cut out, the one behind it up to the
// right, parted from it by a thin gap.
QPainterPath exclamationBubbles(const QRectF& s) {
    const auto at = [&](double x, double y) { return QPointF(s.left() + s.width() * x, s.top() + s.height() * y); };
    const auto box = [&](double left, double top, double right, double bottom) { return QRectF(at(left, top), at(right, bottom)); };
    const QPainterPath front = speechBubble(box(0.02, 0.30, 0.66, 0.80), 0.22, at(0.10, 0.97));
    const QPainterPath back = speechBubble(box(0.36, 0.06, 0.98, 0.54), 0.78, at(0.92, 0.72));
    QPainterPathStroker gap;
    // A stroke is centred on the outline, so half of its width falls outside the front bubble:
    // 0.12 leaves a visible gap of 0.06 of the box.
    gap.setWidth(s.width() * 0.12);
    gap.setJoinStyle(Qt::RoundJoin);
    // The stroke covers just a band along the outline. Uniting it with the front bubble removes
    // the whole hidden part of the back one, not merely a strip of it.
    const QPainterPath parted = back.subtracted(front.united(gap.createStroke(front)));
    const double w = s.width() * 0.085;
    const double x = s.left() + s.width() * 0.34;
    QPainterPath mark;
    mark.addRoundedRect(QRectF(x - w / 2, s.top() + s.height() * 0.38, w, s.height() * 0.22), w / 2, w / 2);
    mark.addEllipse(QPointF(x, s.top() + s.height() * 0.68), w * 0.6, w * 0.6);
    // The back bubble has already lost the area under the front one, so adding it cannot fill the
    // mark's hole again.
    return front.subtracted(mark).united(parted);
}

// Fills the path without a pen, so the shape keeps its exact outline and is not widened by a
// stroke. Saving and restoring leaves the caller's pen, brush and hints as they were.
void paintShape(QPainter& painter, const QPainterPath& path, const QColor& tint) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawPath(path);
    painter.restore();
}

void paintRing(QPainter& painter, const QRectF& box, const QColor& tint) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(tint, std::max(1.0, box.width() / 10)));
    painter.setBrush(Qt::NoBrush);
    const double inset = box.width() * 0.2;
    painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
    painter.restore();
}

}  // namespace

// True for own shapes without asking the theme, and for theme entries only when the installed
// theme has the icon. When it is false, vyraPaintSymbol falls back to the ring.
bool vyraHasSymbol(std::string_view symbol) {
    const auto* entry = entryOf(symbol);
    return entry && (entry->second.empty() || !themedIcon(entry->second).isNull());
}

// Gives one symbol for each distinct theme icon, the first in table order: "lifepreserver" and
// "lifepreserver.fill" share "help-contents", so only the former is listed. Whether the theme
// really has the icon is not checked. The views point to string literals and stay valid.
std::vector<std::string_view> vyraThemeSymbols() {
    std::vector<std::string_view> symbols;
    std::vector<std::string_view> icons;
    for (const auto& [symbol, icon] : symbolTable) {
        // Symbols that share an icon are read once.
        if (icon.empty() || std::find(icons.begin(), icons.end(), icon) != icons.end()) continue;
        icons.push_back(icon);
        symbols.push_back(symbol);
    }
    return symbols;
}

// Renders the icon once and discards the result, so that Qt loads the theme and the icon ahead of
// the first paint. The cache of tinted pictures is not filled, as no tint is known yet. Unknown
// symbols and own shapes need no loading and are passed over.
void vyraPrepareSymbol(std::string_view symbol) {
    constexpr int commonSide = 16;
    if (const auto* entry = entryOf(symbol); entry && !entry->second.empty()) {
        themedIcon(entry->second).pixmap(QSize(commonSide, commonSide));
    }
}

void vyraPaintSymbol(QPainter& painter, std::string_view symbol, const QRectF& box, const QColor& tint) {
    const double side = std::min(box.width(), box.height());
    // A box of 24 by 16 at the origin gives a 16-unit square from x = 4 to x = 20. The shapes
    // derive some heights from the width, so they keep their proportions only in a square.
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    const auto* entry = entryOf(symbol);
    // The own shapes have to be handled before the last line, because their icon names are empty
    // and would find nothing in the theme.
    if (entry && entry->first == "exclamationmark.triangle.fill") return paintShape(painter, warningTriangle(square), tint);
    if (entry && (entry->first == "checkmark.circle.fill" || entry->first == "checkmark.seal.fill")) {
        return paintShape(painter, checkCircle(square), tint);
    }
    if (entry && entry->first == "exclamationmark.octagon.fill") return paintShape(painter, exclamationOctagon(square), tint);
    if (entry && entry->first == "ladybug.fill") return paintShape(painter, ladybug(square), tint);
    if (entry && entry->first == "bubble.left.and.exclamationmark.bubble.right") {
        return paintShape(painter, exclamationBubbles(square), tint);
    }
    if (entry && entry->first == "circle") return paintRing(painter, square, tint);
    if (entry && entry->first == "bolt.fill") return paintShape(painter, bolt(square), tint);
    if (entry && entry->first == "bolt.circle.fill") return paintShape(painter, boltCircle(square), tint);
    if (entry && entry->first == "checkmark") {
        // Alone, the tick is slightly heavier than the one cut from the disc, 0.12 against 0.11,
        // and is moved left by 0.05 of the square: its end points at 0.28 and 0.72 land at 0.23
        // and 0.67.
        return paintShape(painter, tick(square.translated(-square.width() * 0.05, 0), 0.12), tint);
    }
    // The test for a missing entry comes first, so entry->second is not read through a null
    // pointer. An unknown symbol and an icon absent from the theme both end as a ring, so
    // something is still painted.
    if (!entry || !paintTinted(painter, entry->second, square, tint)) paintRing(painter, square, tint);
}

}  // namespace vyra
