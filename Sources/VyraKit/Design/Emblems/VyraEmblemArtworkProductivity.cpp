// Emblems of the productivity family: positions 0 to 26.
#include <QPainterPath>

#include <cmath>
#include <numbers>

#include "VyraKit/Design/Emblems/VyraEmblemArtwork.hpp"
#include "VyraKit/Design/Emblems/VyraEmblemPainter.hpp"

namespace vyra::VyraEmblemArtworkProductivity {
namespace {

using P = VyraEmblemPainter;

// A calendar page.
void aldera(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(22, 24, 56, 54, 9), t.primary());
    e.fill(P::rect(22, 36, 56, 3), t.cutout(0.6));
    // The cells start at x 31, 45 and 59 and end at 69, which leaves 9 units to the page's edge on
    // both sides.
    for (int i = 0; i < 3; ++i) e.fill(P::roundedRect(31 + i * 14, 46, 10, 8, 2), t.cutout(0.5));
    e.fill(P::roundedRect(31, 60, 10, 8, 2), t.onPrimaryAccent());
}

// A checklist.
void brisko(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(24, 20, 52, 60, 9), t.primary());
    for (int i = 0; i < 3; ++i) {
        // Each row hangs on its middle line y, at 34, 48 and 62: the bar is centred on it and the
        // tick is drawn around it, so moving y moves both.
        const double y = 34 + i * 14;
        e.stroke(P::polyline({{32, y}, {35.5, y + 3.5}, {41, y - 3}}), t.cutout(1), 3);
        e.fill(P::roundedRect(46, y - 2, 22, 4, 2), t.cutout(0.5));
    }
}

// A note with a pencil across it.
void calvent(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(22, 22, 46, 56, 8), t.primary());
    for (int i = 0; i < 3; ++i) e.fill(P::roundedRect(30, 34 + i * 10, 28, 4, 2), t.cutout(0.5));
    QPainter& p = e.painter();
    // The rotation acts on the painter shared with the caller, so it is undone below; otherwise
    // whatever is drawn next would be shifted and tilted.
    p.save();
    // Moving first and turning second makes (66, 56) the pivot. The tip at (22, 0) then lands near
    // (81.6, 40.4), up and to the right. In the reverse order the offset itself would be turned.
    p.translate(66, 56);
    p.rotate(-45);
    e.fill(P::roundedRect(-20, -5, 34, 10, 3), t.accent());
    e.fill(P::polyline({{14, -5}, {22, 0}, {14, 5}}, true), t.mid());
    p.restore();
}

// A clipboard.
void dornel(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(26, 24, 48, 56, 8), t.primary());
    // Painted after the board so that it lies over the top edge, centred on x 50 like the board.
    e.fill(P::roundedRect(38, 19, 24, 10, 4), t.mid());
    e.fill(P::roundedRect(34, 42, 32, 4, 2), t.cutout(0.6));
    e.fill(P::roundedRect(34, 54, 22, 4, 2), t.cutout(0.6));
}

// A folder.
void eskary(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(20, 28, 28, 14, 5), t.mid());
    // The body starts at y 34 and covers the lower 8 units of the tab, leaving its upper part
    // showing.
    e.fill(P::roundedRect(20, 34, 60, 42, 8), t.primary());
    e.fill(P::roundedRect(20, 44, 60, 3, 1.5), t.cutout(0.42));
}

// A clock face with its hour marks.
void fennow(P& e, const VyraEmblemTone& t) {
    e.fill(P::circle(50, 50, 29), t.primary());
    for (int i = 0; i < 12; ++i) {
        // Steps of 30 degrees, starting at three o'clock: i = 0 gives (72, 50), and with y
        // pointing down i = 3 gives (50, 72). The marks are alike, so the starting point does not
        // show.
        const double a = i * std::numbers::pi / 6;
        e.fill(P::circle(50 + 22 * std::cos(a), 50 + 22 * std::sin(a), 1.6), t.cutout(0.6));
    }
    e.stroke(P::polyline({{50, 34}, {50, 50}, {61, 57}}), t.cutout(1), 4);
}

// A bar chart.
void galvor(P& e, const VyraEmblemTone& t) {
    // The bars stand on a common baseline at y 78; top plus height must keep that sum.
    e.fill(P::roundedRect(24, 50, 12, 28, 3), t.mid());
    e.fill(P::roundedRect(44, 36, 12, 42, 3), t.primary());
    e.fill(P::roundedRect(64, 22, 12, 56, 3), t.accent());
}

// An envelope.
void hestra(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(20, 28, 60, 44, 8), t.primary());
    e.stroke(P::polyline({{26, 35}, {50, 53}, {74, 35}}), t.cutout(0.8), 4);
}

// A magnifying glass.
void ilvane(P& e, const VyraEmblemTone& t) {
    e.stroke(P::circle(45, 45, 17), t.primary(), 7);
    // The ring's stroke reaches in to radius 13.5, so this disc of radius 10 leaves a narrow band
    // free around it.
    e.fill(P::circle(45, 45, 10), t.soft());
    e.stroke(P::polyline({{58, 58}, {74, 74}}), t.accent(), 9);
}

// A sticky note with a turned corner.
void jastel(P& e, const VyraEmblemTone& t) {
    e.fill(P::polyline({{24, 24}, {76, 24}, {76, 62}, {62, 76}, {24, 76}}, true), t.primary());
    // The page outline cuts its corner from (76, 62) to (62, 76); this triangle has that cut as
    // its long side and folds inward to (62, 62).
    e.fill(P::polyline({{76, 62}, {62, 62}, {62, 76}}, true), t.cutout(0.55));
    e.fill(P::roundedRect(32, 36, 30, 4, 2), t.cutout(0.5));
    e.fill(P::roundedRect(32, 47, 20, 4, 2), t.cutout(0.5));
}

// A calculator with its keys.
void kolmar(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(28, 20, 44, 60, 8), t.primary());
    e.fill(P::roundedRect(34, 26, 32, 12, 3), t.cutout(0.6));
    // Integer division gives the row and the remainder the column: i = 5 is column 2, row 1, so
    // its key sits at (57, 55).
    for (int i = 0; i < 9; ++i) e.fill(P::roundedRect(34 + (i % 3) * 11.5, 44 + (i / 3) * 11, 8, 8, 2), t.cutout(0.45));
}

// A bookmark ribbon.
void lindra(P& e, const VyraEmblemTone& t) {
    e.fill(P::polyline({{32, 20}, {68, 20}, {68, 80}, {50, 66}, {32, 80}}, true), t.primary());
    e.fill(P::circle(50, 38, 6), t.onPrimaryAccent());
}

// Three board columns with cards.
void mervak(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(20, 22, 60, 56, 8), t.soft());
    e.fill(P::roundedRect(25, 28, 14, 30, 3), t.primary());
    e.fill(P::roundedRect(43, 28, 14, 42, 3), t.primary());
    e.fill(P::roundedRect(61, 28, 14, 20, 3), t.accent());
}

// A stopwatch.
void nostel(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(44, 18, 12, 6, 3), t.mid());
    e.fill(P::circle(50, 53, 26), t.primary());
    e.stroke(P::polyline({{50, 53}, {50, 38}}), t.cutout(1), 4);
    // The hub is painted last to cover the lower end of the hand.
    e.fill(P::circle(50, 53, 3.5), t.onPrimaryAccent());
}

// A ring chart with one segment standing out.
void ombrin(P& e, const VyraEmblemTone& t) {
    // The two arcs share radius and width, so they read as one ring, with gaps of 20 degrees (260
    // to 280) and 15 degrees (345 to 360).
    e.stroke(P::arc(50, 50, 21, 0, 260), t.primary(), 12);
    e.stroke(P::arc(50, 50, 21, 280, 345), t.accent(), 12);
}

// A letter on a page: typography.
void parvel(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(22, 22, 56, 56, 10), t.primary());
    e.stroke(P::polyline({{36, 66}, {50, 32}, {64, 66}}), t.cutout(1), 5.5);
    e.stroke(P::polyline({{42, 55}, {58, 55}}), t.cutout(1), 4.5);
}

// A clipboard with ticks.
void prellin(P& e, const VyraEmblemTone& t) {
    // Draws the whole plain clipboard first, so a change to dornel shows here too. The tick starts
    // at x 58, just right of the shorter text line, which ends at 56.
    dornel(e, t);
    e.stroke(P::polyline({{58, 64}, {62, 68}, {70, 59}}), t.onPrimaryAccent(), 3.5);
}

// A stack of layers.
void dunmar(P& e, const VyraEmblemTone& t) {
    // The layers overlap, so they are painted from the lowest up; another order would put a lower
    // sheet over a higher one.
    e.fill(P::polyline({{50, 46}, {78, 60}, {50, 74}, {22, 60}}, true), t.mid());
    e.fill(P::polyline({{50, 36}, {78, 50}, {50, 64}, {22, 50}}, true), t.accentAlpha(0.8));
    e.fill(P::polyline({{50, 24}, {78, 38}, {50, 52}, {22, 38}}, true), t.primary());
}

// A speech bubble.
void quessa(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(20, 24, 60, 40, 12), t.primary());
    // The tail begins inside the bubble, above its lower edge at y 64, and has the same tone, so
    // the two merge into one shape.
    e.fill(P::polyline({{32, 60}, {30, 76}, {46, 62}}, true), t.primary());
    for (int i = 0; i < 3; ++i) e.fill(P::circle(38 + i * 12, 44, 3.5), t.cutout(0.8));
}

// A location pin.
void rendal(P& e, const VyraEmblemTone& t) {
    QPainterPath pin;
    // The outline starts and ends at the tip, and the right half mirrors the left about x 50: the
    // control point (38, 64) answers to (62, 64). Move such points in pairs.
    pin.moveTo(50, 80);
    pin.cubicTo(38, 64, 28, 54, 28, 42);
    pin.cubicTo(28, 29, 38, 20, 50, 20);
    pin.cubicTo(62, 20, 72, 29, 72, 42);
    pin.cubicTo(72, 54, 62, 64, 50, 80);
    pin.closeSubpath();
    e.fill(pin, t.primary());
    e.fill(P::circle(50, 42, 8), t.cutout(1));
}

// A price tag.
void saltor(P& e, const VyraEmblemTone& t) {
    e.fill(P::polyline({{22, 24}, {52, 24}, {78, 50}, {52, 76}, {22, 46}}, true), t.primary());
    e.fill(P::circle(36, 38, 5), t.cutout(1));
}

// A target with an arrow in its centre.
void telvar(P& e, const VyraEmblemTone& t) {
    e.fill(P::circle(48, 52, 26), t.primary());
    e.stroke(P::circle(48, 52, 16), t.cutout(0.5), 4);
    e.fill(P::circle(48, 52, 6), t.onPrimaryAccent());
    // The arrow starts in the centre and runs about 37 units, well past the disc's radius of 26;
    // being last, it stays visible over the rings.
    e.stroke(P::polyline({{48, 52}, {74, 26}}), t.accent(), 3.5);
}

// A window split into panes.
void ulmera(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(22, 22, 56, 56, 9), t.primary());
    // The dividers stop 2 units inside the window's edges at 22 and 78.
    e.stroke(P::polyline({{50, 24}, {50, 76}}), t.cutout(0.6), 3.5);
    e.stroke(P::polyline({{24, 50}, {76, 50}}), t.cutout(0.6), 3.5);
}

// Two chain links.
void varnis(P& e, const VyraEmblemTone& t) {
    // A corner radius of 12, half the height, makes the ends semicircles. The links share x 44 to
    // 56, where the second lies over the first.
    e.stroke(P::roundedRect(20, 38, 36, 24, 12), t.primary(), 6);
    e.stroke(P::roundedRect(44, 38, 36, 24, 12), t.accent(), 6);
}

// An inbox tray.
void wendra(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(20, 26, 60, 48, 9), t.primary());
    e.fill(P::polyline({{26, 52}, {40, 52}, {44, 58}, {56, 58}, {60, 52}, {74, 52}, {74, 68}, {26, 68}}, true),
           t.cutout(0.55));
}

// A lightning bolt.
void yestel(P& e, const VyraEmblemTone& t) {
    e.fill(P::circle(50, 50, 29), t.soft());
    e.fill(P::polyline({{55, 20}, {33, 54}, {48, 54}, {44, 80}, {67, 44}, {52, 44}}, true), t.primary());
}

// An archive box.
void zorvan(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(20, 24, 60, 14, 4), t.mid());
    // The box starts 2 units below the lid and is 4 narrower on each side, so the lid stands out
    // as a separate part.
    e.fill(P::roundedRect(24, 40, 52, 38, 6), t.primary());
    e.fill(P::roundedRect(40, 48, 20, 5, 2.5), t.cutout(0.8));
}

using Routine = void (*)(P&, const VyraEmblemTone&);

// The index is the identity's position, so order matters: an entry inserted or moved gives the
// identities after it the wrong emblem without a compile error.
constexpr Routine kRoutines[] = {aldera, brisko,  calvent, dornel, eskary, fennow, galvor, hestra, ilvane,
                                 jastel, kolmar,  lindra,  mervak, nostel, ombrin, parvel, prellin, dunmar,
                                 quessa, rendal,  saltor,  telvar, ulmera, varnis, wendra, yestel,  zorvan};

}  // namespace

bool draw(VyraAppIdentity app, QPainter& painter, const VyraEmblemTone& tone) {
    const auto at = position(app);
    // The limit comes from the table's own length, 27 entries, so position 26 draws zorvan and 27
    // returns false with nothing painted. The range starts at 0, so the position needs no offset.
    if (at >= std::size(kRoutines)) return false;
    VyraEmblemPainter e(painter, tone);
    kRoutines[at](e, tone);
    return true;
}

}  // namespace vyra::VyraEmblemArtworkProductivity
