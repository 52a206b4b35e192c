// Emblems of the media family: positions 27 to 42.
#include <QPainterPath>

#include "VyraKit/Design/Emblems/VyraEmblemArtwork.hpp"
#include "VyraKit/Design/Emblems/VyraEmblemPainter.hpp"
#include "VyraKit/Design/Emblems/VyraFlatDraw.hpp"

namespace vyra::VyraEmblemArtworkMedia {
namespace {

using P = VyraEmblemPainter;

// A play button.
void arvosa(P& e, const VyraEmblemTone& t) {
    e.fill(P::circle(50, 50, 29), t.primary());
    e.fill(P::polyline({{43, 36}, {65, 50}, {43, 64}}, true), t.cutout(1));
}

// A pair of music notes.
void belmin(P& e, const VyraEmblemTone& t) {
    // The slanted beam comes first; the stems start inside it, and their lower ends run into the
    // right side of the heads, so the parts join without gaps.
    e.fill(P::polyline({{40, 30}, {72, 22}, {72, 32}, {40, 40}}, true), t.accent());
    e.stroke(P::polyline({{41, 34}, {41, 66}}), t.primary(), 5);
    e.stroke(P::polyline({{70, 26}, {70, 60}}), t.primary(), 5);
    e.fill(P::ellipse(26, 60, 17, 13), t.primary());
    e.fill(P::ellipse(55, 54, 17, 13), t.primary());
}

// A photo camera.
void corvale(P& e, const VyraEmblemTone& t) {
    // The hump reaches y 34 while the body starts at 30. Drawn afterwards, the body covers that
    // overlap and hides the hump's lower rounded corners.
    e.fill(P::roundedRect(38, 24, 24, 10, 3), t.mid());
    e.fill(P::roundedRect(20, 30, 60, 44, 9), t.primary());
    e.fill(P::circle(50, 52, 14), t.cutout(0.55));
    e.fill(P::circle(50, 52, 7), t.cutout(1));
    e.fill(P::circle(70, 39, 3), t.onPrimaryAccent());
}

// A film strip.
void elvarro(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(26, 20, 48, 60, 6), t.primary());
    for (int i = 0; i < 5; ++i) {
        // The holes start at y 24, 35.5, 47, 58.5 and 70, so the last ends at 76, inside the
        // strip's edge at 80. Both columns keep 3 units from the sides.
        e.fill(P::roundedRect(29, 24 + i * 11.5, 5, 6, 1.4), t.cutout(1));
        e.fill(P::roundedRect(66, 24 + i * 11.5, 5, 6, 1.4), t.cutout(1));
    }
    e.fill(P::roundedRect(38, 26, 24, 21, 3), t.cutout(0.45));
    e.fill(P::roundedRect(38, 53, 24, 21, 3), t.cutout(0.45));
}

// A sound wave.
void falmic(P& e, const VyraEmblemTone& t) {
    const double heights[] = {14, 30, 46, 26, 38, 18};
    for (int i = 0; i < 6; ++i) {
        // Subtracting half the height centres each bar on y 50: the tallest, 46, runs from 27 to
        // 73. The step of 9.5 leaves 3.5 between bars 6 wide.
        e.fill(P::roundedRect(23 + i * 9.5, 50 - heights[i] / 2, 6, heights[i], 3), i % 2 ? t.accent() : t.primary());
    }
}

// A picture with a mountain and the sun.
void glendra(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(20, 24, 60, 52, 9), t.primary());
    e.fill(P::polyline({{26, 70}, {44, 46}, {56, 60}, {63, 52}, {74, 70}}, true), t.cutout(0.6));
    e.fill(P::circle(64, 38, 5.5), t.onPrimaryAccent());
}

// A written document.
void hollan(P& e, const VyraEmblemTone& t) {
    // The sheet goes straight to the underlying painter and has to come first, since the text
    // lines lie on it.
    VyraFlatDraw::foldedSheet(e.painter(), t);
    e.fill(P::roundedRect(35, 50, 30, 4, 2), t.cutout(0.6));
    e.fill(P::roundedRect(35, 60, 22, 4, 2), t.cutout(0.6));
}

// Headphones.
void istrel(P& e, const VyraEmblemTone& t) {
    // The band's ends, at x 26 and 74, fall within the ear pads, which are painted later and cover
    // them.
    e.stroke(P::arc(50, 54, 24, 180, 360), t.primary(), 6);
    e.fill(P::roundedRect(22, 52, 14, 24, 6), t.primary());
    e.fill(P::roundedRect(64, 52, 14, 24, 6), t.primary());
    e.fill(P::roundedRect(26, 58, 6, 12, 3), t.cutout(0.5));
    e.fill(P::roundedRect(68, 58, 6, 12, 3), t.cutout(0.5));
}

// A microphone.
void orlenz(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(40, 20, 20, 38, 10), t.primary());
    e.stroke(P::arc(50, 46, 18, 0, 180), t.mid(), 4.5);
    // The stem starts at y 64, the arc's centre 46 plus its radius 18, so it meets the lowest
    // point of the holder. Moving or resizing the arc means moving this too.
    e.stroke(P::polyline({{50, 64}, {50, 76}}), t.mid(), 4.5);
    e.fill(P::roundedRect(44, 30, 12, 3, 1.5), t.cutout(0.5));
    e.fill(P::roundedRect(44, 38, 12, 3, 1.5), t.cutout(0.5));
}

// A loudspeaker with sound.
void tavlen(P& e, const VyraEmblemTone& t) {
    e.fill(P::polyline({{22, 42}, {34, 42}, {50, 28}, {50, 72}, {34, 58}, {22, 58}}, true), t.primary());
    // Both waves share a centre and angles. With radii 12 and 23 and a width of 4.5, 6.5 units
    // stay free between them.
    e.stroke(P::arc(52, 50, 12, 300, 60), t.accent(), 4.5);
    e.stroke(P::arc(52, 50, 23, 300, 60), t.mid(), 4.5);
}

// A video camera.
void jumvra(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(20, 32, 42, 36, 8), t.primary());
    // The body ends at x 62 and this part starts at 64; the gap of 2 keeps the two shapes
    // distinct.
    e.fill(P::polyline({{64, 46}, {80, 36}, {80, 64}, {64, 54}}, true), t.mid());
    e.fill(P::circle(31, 43, 4), t.onPrimaryAccent());
}

// A painter's palette.
void kavrin(P& e, const VyraEmblemTone& t) {
    e.fill(P::ellipse(20, 26, 60, 48), t.primary());
    e.fill(P::circle(58, 62, 6), t.cutout(1));
    e.fill(P::circle(36, 44, 4.5), t.accent());
    e.fill(P::circle(50, 36, 4.5), t.cutout(0.6));
    e.fill(P::circle(64, 42, 4.5), t.cutout(0.86));
}

// Crop marks.
void lomvel(P& e, const VyraEmblemTone& t) {
    e.stroke(P::polyline({{34, 20}, {34, 66}, {80, 66}}), t.primary(), 7);
    // The two angles cross at (34, 34) and (66, 66); the accent one is drawn second and so lies on
    // top at both crossings.
    e.stroke(P::polyline({{20, 34}, {66, 34}, {66, 80}}), t.accent(), 7);
}

// A slide on an easel.
void mivrel(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(20, 22, 60, 40, 7), t.primary());
    e.stroke(P::polyline({{50, 62}, {50, 72}}), t.mid(), 4);
    e.stroke(P::polyline({{38, 78}, {50, 70}, {62, 78}}), t.mid(), 4);
    // The three bars share a baseline at y 54 (44 + 10, 36 + 18, 30 + 24), so a change of height
    // needs an equal change of the top.
    e.fill(P::roundedRect(30, 44, 8, 10, 2), t.cutout(0.6));
    e.fill(P::roundedRect(42, 36, 8, 18, 2), t.cutout(0.6));
    e.fill(P::roundedRect(54, 30, 8, 24, 2), t.onPrimaryAccent());
}

// A broadcast point with its waves.
void nurvel(P& e, const VyraEmblemTone& t) {
    e.fill(P::circle(50, 50, 7), t.primary());
    // Each left arc is its right one turned by 180 degrees: 315 to 45 becomes 135 to 225. Change
    // them in pairs to keep the emblem symmetrical.
    e.stroke(P::arc(50, 50, 17, 315, 45), t.primary(), 5);
    e.stroke(P::arc(50, 50, 17, 135, 225), t.primary(), 5);
    e.stroke(P::arc(50, 50, 28, 320, 40), t.accent(), 5);
    e.stroke(P::arc(50, 50, 28, 140, 220), t.accent(), 5);
}

using Routine = void (*)(P&, const VyraEmblemTone&);
constexpr std::size_t kFirst = 27;
constexpr std::size_t kLast = 42;
// This position has no entry in kRoutines, so the 16 positions of the range need 15 routines.
// Giving it a routine of its own means changing the index step in draw as well.
constexpr std::size_t kComposedInPlace = 30;

// In position order, skipping the one composed in `draw` itself.
constexpr Routine kRoutines[] = {arvosa, belmin, corvale, elvarro, falmic, glendra, hollan, istrel,
                                 orlenz, tavlen, jumvra,  kavrin,  lomvel, mivrel,  nurvel};

}  // namespace

bool draw(VyraAppIdentity app, QPainter& painter, const VyraEmblemTone& tone) {
    const auto at = position(app);
    // Both bounds are inclusive. The test comes before anything is painted, and it also keeps the
    // unsigned subtraction below from wrapping.
    if (at < kFirst || at > kLast) return false;
    VyraEmblemPainter e(painter, tone);
    if (at == kComposedInPlace) {
        // A screen playing a video.
        VyraFlatDraw::displayFrame(painter, tone);
        e.fill(P::polyline({{45, 36}, {58, 44.5}, {45, 53}}, true), tone.primary());
        e.fill(P::roundedRect(30, 57, 40, 2.5, 1.25), tone.accent());
        return true;
    }
    // Positions after the one composed in place move down by one: 29 gives index 2 (corvale), 31
    // gives 31 - 27 - 1 = 3 (elvarro), and 42 gives 14, the last entry.
    kRoutines[at - kFirst - (at > kComposedInPlace ? 1 : 0)](e, tone);
    return true;
}

}  // namespace vyra::VyraEmblemArtworkMedia
