// Emblems of the system and network family: positions 43 to 74, the program's own emblem (`drevon`) among them.
#include <QPainterPath>

#include <cmath>
#include <numbers>

#include "VyraKit/Design/Emblems/VyraEmblemArtwork.hpp"
#include "VyraKit/Design/Emblems/VyraEmblemPainter.hpp"
#include "VyraKit/Design/Emblems/VyraFlatDraw.hpp"

namespace vyra::VyraEmblemArtworkSystemNet {
namespace {

using P = VyraEmblemPainter;

// A gauge: a dial, its scale and a needle.
void ostrel(P& e, const VyraEmblemTone& t) {
    // The dial goes down first because the scale and needle are cut-outs in white glass and can
    // remove only what is already there.
    e.fill(P::circle(50, 52, 28), t.primary());
    // From 150 to 30 degrees the arc wraps past 360: 30 − 150 = −120, plus 360 gives a 240-degree
    // sweep over the top, leaving a 120-degree gap at the bottom.
    e.stroke(P::arc(50, 52, 19, 150, 30), t.cutout(0.5), 5);
    e.stroke(P::polyline({{50, 52}, {62, 40}}), t.cutout(1), 4.5);
    // The hub comes after the needle so that it covers the needle's pivot end.
    e.fill(P::circle(50, 52, 4.5), t.onPrimaryAccent());
}

// A memory module with its contacts.
void kestrin(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(22, 32, 56, 30, 6), t.primary());
    // Chips start at 28, 39.5, 51 and 62.5, so the last ends at 70.5, inside the body's right edge
    // at 78.
    for (int i = 0; i < 4; ++i) e.fill(P::roundedRect(28 + i * 11.5, 38, 8, 12, 2), t.cutout(0.6));
    // The last of the seven contacts spans 69.8 to 73.8. They start at y = 66, which leaves 1.5
    // units below the strip that ends at 64.5.
    for (int i = 0; i < 7; ++i) e.fill(P::rect(26 + i * 7.3, 66, 4, 8), t.mid());
    e.fill(P::rect(22, 62, 56, 2.5), t.stroke());
}

// A processor: a die with pins on four sides.
void sorvel(P& e, const VyraEmblemTone& t) {
    // Each pass lays one full-length line per direction, at 40, 50 and 60. The die painted over
    // them hides the middle, so each line shows as two pins; painted after the die they would
    // cross its face.
    for (int i = 0; i < 3; ++i) {
        const double c = 40 + i * 10;
        e.stroke(P::polyline({{c, 22}, {c, 78}}), t.mid(), 3.5);
        e.stroke(P::polyline({{22, c}, {78, c}}), t.mid(), 3.5);
    }
    e.fill(P::roundedRect(29, 29, 42, 42, 8), t.primary());
    // White glass cuts 0.7 × 1.15 = 0.805 here, which thins the pin lines under the die along with
    // the die itself.
    e.fill(P::roundedRect(39, 39, 22, 22, 4), t.cutout(0.7));
}

// A bin with a lid.
void brakka(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(30, 34, 40, 44, 7), t.primary());
    e.fill(P::roundedRect(24, 26, 52, 6, 3), t.primary());
    e.fill(P::roundedRect(42, 20, 16, 5, 2.5), t.mid());
    // The slots start at x = 38.5, 48.5 and 58.5 and stay inside the body, which runs from 30 to
    // 70.
    for (int i = 0; i < 3; ++i) e.fill(P::roundedRect(38.5 + i * 10, 42, 3.5, 28, 1.75), t.cutout(0.6));
}

// Wireless waves above a point.
void pavrin(P& e, const VyraEmblemTone& t) {
    // With y downward, 270 degrees points up, so 225 to 315 is a quarter turn centred above the
    // point. The radii step by 13 and the strokes are 6 wide, leaving 7 units between waves.
    e.stroke(P::arc(50, 70, 38, 225, 315), t.primary(), 6);
    e.stroke(P::arc(50, 70, 25, 225, 315), t.primary(), 6);
    e.stroke(P::arc(50, 70, 12, 225, 315), t.accent(), 6);
    e.fill(P::circle(50, 70, 5), t.primary());
}

// A cloud.
void quilden(P& e, const VyraEmblemTone& t) {
    // Three overlapping fills in one paint merge into one outline; the pill's radius of 10 is half
    // its height. `dravel` reuses this drawing, so a change here alters both emblems.
    e.fill(P::circle(40, 52, 14), t.primary());
    e.fill(P::circle(57, 45, 17), t.primary());
    e.fill(P::roundedRect(24, 50, 54, 20, 10), t.primary());
    e.stroke(P::polyline({{34, 62}, {66, 62}}), t.cutout(0.5), 3);
}

// A terminal window with a prompt.
void rovask(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(20, 26, 60, 48, 8), t.primary());
    // The chevron's tip at (40, 49) points right, and the round joins of the stroke soften it.
    e.stroke(P::polyline({{31, 41}, {40, 49}, {31, 57}}), t.cutout(1), 4.5);
    e.fill(P::roundedRect(45, 56, 18, 4.5, 2.25), t.onPrimaryAccent());
}

// A globe.
void selvyn(P& e, const VyraEmblemTone& t) {
    e.fill(P::circle(50, 50, 28), t.primary());
    // The arguments are a bounding box, not a centre: x 38 to 62 and y 22 to 78, so this meridian
    // is centred on (50, 50) and touches the globe's top and bottom.
    e.stroke(P::ellipse(38, 22, 24, 56), t.cutout(0.6), 3);
    e.stroke(P::polyline({{23, 50}, {77, 50}}), t.cutout(0.6), 3);
    // In white glass 0.42 × 1.15 = 0.483 is raised to the floor of 0.55, so these lines are cut
    // less deeply than the 0.69 of the equator. They are also shorter, as the globe is narrower at
    // this height.
    e.stroke(P::polyline({{27, 37}, {73, 37}}), t.cutout(0.42), 2.5);
    e.stroke(P::polyline({{27, 63}, {73, 63}}), t.cutout(0.42), 2.5);
}

// A monitor showing a speed needle.
void tormel(P& e, const VyraEmblemTone& t) {
    VyraFlatDraw::displayFrame(e.painter(), t);
    // 180 to 360 degrees runs through 270, the upper half of the circle, and the needle starts
    // from the same centre.
    e.stroke(P::arc(50, 52, 11, 180, 360), t.accent(), 3.5);
    e.stroke(P::polyline({{50, 52}, {57, 44}}), t.primary(), 3.5);
}

// A battery with its charge.
void uvrasta(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(20, 34, 54, 32, 7), t.primary());
    // The terminal starts 2 units after the body ends at x = 74, so it reads as a separate piece.
    e.fill(P::roundedRect(76, 43, 5, 14, 2.5), t.mid());
    // The charge is a fixed picture: 30 units wide from x = 26, where an equal margin of 6 on both
    // sides would allow 42.
    e.fill(P::roundedRect(26, 40, 30, 20, 3.5), t.cutout(0.7));
}

// A padlock.
void velmor(P& e, const VyraEmblemTone& t) {
    e.stroke(P::arc(50, 42, 13, 180, 360), t.primary(), 6);
    // The legs continue from the arc's ends at x = 37 and 63 and run to y = 48, 2 units below the
    // body's top edge, so no gap opens at the joint.
    e.stroke(P::polyline({{37, 42}, {37, 48}}), t.primary(), 6);
    e.stroke(P::polyline({{63, 42}, {63, 48}}), t.primary(), 6);
    e.fill(P::roundedRect(28, 46, 44, 32, 7), t.primary());
    e.fill(P::circle(50, 58, 4.5), t.cutout(1));
    // The slot overlaps the round part of the keyhole between y = 60 and 62.5. Both cut
    // completely, so the overlap leaves no seam.
    e.fill(P::roundedRect(48, 60, 4, 9, 2), t.cutout(1));
}

// A key turned by −45 degrees.
void wistrel(P& e, const VyraEmblemTone& t) {
    QPainter& p = e.painter();
    // The fills below save and restore their own state inside this one, so they inherit the
    // rotation. The matching restore gives the caller's coordinates back.
    p.save();
    p.translate(50, 50);
    // Coordinates are now relative to the canvas centre. Positive angles turn clockwise in Qt, so
    // −45 swings the shaft from pointing right to pointing up and right.
    p.rotate(-45);
    // The bow starts at −28 and the shaft ends at 28, so the key is centred on the pivot. They
    // overlap by 2 units, clear of the hole that ends at −10.
    e.fill(P::circle(-15, 0, 13), t.primary());
    e.fill(P::circle(-15, 0, 5), t.cutout(1));
    e.fill(P::roundedRect(-4, -3.5, 32, 7, 3.5), t.primary());
    // The bits start at y = 3, half a unit inside the shaft's lower edge at 3.5, so they join it.
    e.fill(P::rect(18, 3, 4.5, 7), t.primary());
    e.fill(P::rect(25, 3, 3.5, 5), t.mid());
    p.restore();
}

// A shield with a check mark.
void yarrel(P& e, const VyraEmblemTone& t) {
    VyraFlatDraw::splitShield(e.painter(), t);
    // The mark runs across the gap between the shield's halves and must follow the shield, since a
    // cut-out drawn first would be painted over.
    e.stroke(P::polyline({{39, 48}, {47, 56}, {62, 40}}), t.cutout(1), 5);
}

// A server rack of three units.
void zevrin(P& e, const VyraEmblemTone& t) {
    for (int i = 0; i < 3; ++i) {
        // Units start at y = 24, 42 and 60. With a height of 15 that leaves 3 units between them.
        const double y = 24 + i * 18;
        e.fill(P::roundedRect(24, y, 52, 15, 4), t.primary());
        e.fill(P::circle(33, y + 7.5, 2.5), t.onPrimaryAccent());
        // The slot runs from y + 5.5 to y + 9.5, so its middle is y + 7.5, level with the light.
        e.fill(P::roundedRect(44, y + 5.5, 24, 4, 2), t.cutout(0.5));
    }
}

// Connected network nodes.
void arkensa(P& e, const VyraEmblemTone& t) {
    // The links come first so that the nodes cover their ends. The lower corner at (50, 60) lies
    // inside the node centred on (50, 64).
    e.stroke(P::polyline({{32, 34}, {50, 60}, {68, 34}, {32, 34}}), t.mid(), 4);
    e.fill(P::circle(32, 34, 9), t.primary());
    e.fill(P::circle(68, 34, 9), t.primary());
    e.fill(P::circle(50, 64, 11), t.accent());
}

// A gear: teeth around a ring.
void bolvane(P& e, const VyraEmblemTone& t) {
    for (int i = 0; i < 8; ++i) {
        const double a = i * std::numbers::pi / 4;
        // A tooth is a short radial stroke from radius 18 to 28, one each 45 degrees. Its round
        // cap adds half the width, so teeth reach 32.5, and the body of radius 22 hides their
        // inner ends.
        e.stroke(P::polyline({{50 + 18 * std::cos(a), 50 + 18 * std::sin(a)},
                              {50 + 28 * std::cos(a), 50 + 28 * std::sin(a)}}),
                 t.primary(), 9);
    }
    e.fill(P::circle(50, 50, 22), t.primary());
    // Cut last, so the hole goes through whatever is under it.
    e.fill(P::circle(50, 50, 8.5), t.cutout(1));
}

// An arrow down into a tray.
void crestor(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(22, 60, 56, 18, 6), t.primary());
    e.stroke(P::polyline({{50, 22}, {50, 54}}), t.accent(), 7);
    // The head's round join reaches 55 + 3.5 = 58.5, which keeps it 1.5 units above the tray at y
    // = 60.
    e.stroke(P::polyline({{38, 43}, {50, 55}, {62, 43}}), t.accent(), 7);
    e.fill(P::roundedRect(58, 67, 12, 4, 2), t.cutout(0.6));
}

// A cloud with an upward arrow.
void dravel(P& e, const VyraEmblemTone& t) {
    // The cloud brings its own base line, and the arrow is drawn across it. The cloud has to come
    // first, or its fills would cover the arrow.
    quilden(e, t);
    e.stroke(P::polyline({{50, 72}, {50, 44}}), t.cutout(1), 5);
    e.stroke(P::polyline({{41, 52}, {50, 43}, {59, 52}}), t.cutout(1), 5);
}

// A thermometer.
void erlisk(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(42, 20, 16, 46, 8), t.primary());
    e.fill(P::circle(50, 66, 13), t.primary());
    // The column starts at y = 34, below the tube's top at 20, and ends at the bulb's centre so
    // that the two inner shapes join.
    e.fill(P::roundedRect(47.5, 34, 5, 32, 2.5), t.onPrimaryAccent());
    e.fill(P::circle(50, 66, 6.5), t.onPrimaryAccent());
}

// A fan: blades around a hub.
void fovrel(P& e, const VyraEmblemTone& t) {
    e.fill(P::circle(50, 50, 30), t.soft());
    for (int i = 0; i < 3; ++i) {
        const double a = i * 2 * std::numbers::pi / 3;
        // Blade centres sit 15 units out and 120 degrees apart, about 26 units from one another.
        // With a radius of 11 the blades stay separate, and the hub overlaps their inner edges at
        // radius 4.
        e.fill(P::circle(50 + 15 * std::cos(a), 50 + 15 * std::sin(a), 11), t.primary());
    }
    e.fill(P::circle(50, 50, 6), t.accent());
}

// A power plug.
void grimvel(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(40, 20, 5, 16, 2.5), t.primary());
    e.fill(P::roundedRect(55, 20, 5, 16, 2.5), t.primary());
    // The body overlaps the prongs above and the cord below by 2 units each, which keeps the parts
    // joined.
    e.fill(P::roundedRect(30, 34, 40, 24, 8), t.primary());
    e.fill(P::roundedRect(45, 56, 10, 22, 5), t.mid());
    e.fill(P::roundedRect(38, 42, 24, 4, 2), t.cutout(0.5));
}

// A shield with a keyhole.
void halvend(P& e, const VyraEmblemTone& t) {
    VyraFlatDraw::splitShield(e.painter(), t);
    // The keyhole's circle is 12 wide and its slot 5, both centred on x = 50. They must stay wider
    // than the shield's 2.6-unit gap to show as a shape of their own.
    e.fill(P::circle(50, 45, 6), t.cutout(1));
    e.fill(P::roundedRect(47.5, 47, 5, 14, 2.5), t.cutout(1));
}

// Two arrows chasing each other round a circle.
void irvost(P& e, const VyraEmblemTone& t) {
    // The two arcs sweep 140 degrees each, one over the top and one under the bottom, leaving 40
    // degrees open at either side for the heads.
    e.stroke(P::arc(50, 50, 22, 200, 340), t.primary(), 6);
    e.stroke(P::arc(50, 50, 22, 20, 160), t.accent(), 6);
    e.fill(P::polyline({{64, 34}, {78, 40}, {66, 50}}, true), t.primary());
    // This head is the other one turned half round the centre: (64, 34) becomes (100 − 64, 100 −
    // 34) = (36, 66). Move both together.
    e.fill(P::polyline({{36, 66}, {22, 60}, {34, 50}}, true), t.accent());
}

// A disk drive with its platter and activity light.
void ferrow(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(24, 22, 52, 56, 9), t.primary());
    e.fill(P::circle(50, 44, 15), t.cutout(0.55));
    // The spindle puts body colour back over the platter, so it has to follow that cut.
    e.fill(P::circle(50, 44, 4), t.primary());
    e.fill(P::roundedRect(32, 66, 22, 4.5, 2.25), t.onPrimaryAccent());
    // The light's centre at 68.25 matches the middle of the bar, 66 + 4.5 / 2.
    e.fill(P::circle(64, 68.25, 3), t.cutout(1));
}

// A mast sending from its top.
void kalvaro(P& e, const VyraEmblemTone& t) {
    e.fill(P::polyline({{50, 36}, {63, 78}, {37, 78}}, true), t.primary());
    e.fill(P::circle(50, 32, 6), t.accent());
    // 300 to 60 wraps past 360 to a 120-degree sweep through 0, the right side; the next arc runs
    // through 180 for the left.
    e.stroke(P::arc(50, 32, 14, 300, 60), t.mid(), 4);
    e.stroke(P::arc(50, 32, 14, 120, 240), t.mid(), 4);
}

// A USB stick.
void lestrin(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(38, 20, 24, 16, 3), t.mid());
    e.fill(P::roundedRect(32, 34, 36, 46, 8), t.primary());
    // The contacts show because the full primary is denser than the mid tone of the plug beneath.
    e.fill(P::rect(43, 25, 4, 5), t.primary());
    e.fill(P::rect(53, 25, 4, 5), t.primary());
    e.fill(P::circle(50, 56, 6), t.onPrimaryAccent());
}

// A router with antennas.
void movral(P& e, const VyraEmblemTone& t) {
    e.stroke(P::polyline({{33, 54}, {29, 26}}), t.primary(), 4.5);
    e.stroke(P::polyline({{67, 54}, {71, 26}}), t.primary(), 4.5);
    // The case hides the antennas' lower ends, which run 4 units below its top edge.
    e.fill(P::roundedRect(20, 50, 60, 22, 7), t.primary());
    for (int i = 0; i < 4; ++i) e.fill(P::circle(34 + i * 10, 61, 2.6), t.cutout(0.8));
}

// A radar sweep.
void nerask(P& e, const VyraEmblemTone& t) {
    e.fill(P::circle(50, 50, 29), t.primary());
    // In white glass this faint ring is raised to the 0.55 floor, while the sweep line cuts fully
    // through it.
    e.stroke(P::circle(50, 50, 18), t.cutout(0.42), 2.5);
    e.stroke(P::polyline({{50, 50}, {70, 30}}), t.cutout(1), 4);
    e.fill(P::circle(60, 58, 4), t.onPrimaryAccent());
}

// A life ring.
void pelorin(P& e, const VyraEmblemTone& t) {
    e.stroke(P::circle(50, 50, 21), t.primary(), 14);
    for (int i = 0; i < 4; ++i) {
        const double start = 20 + i * 90;
        // At 14.5 the cut is slightly wider than the ring's 14, so no thin rim is left along its
        // edges. The round caps extend each 50-degree cut by half its width at both ends, so width
        // and sweep together set how much ring stays.
        e.stroke(P::arc(50, 50, 21, start, start + 50), t.cutout(0.55), 14.5);
    }
}

// The drive-health emblem: a plaque carrying a ring, a pulse trace across it, and a bar and a dot beneath.
void drevon(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(23, 22, 54, 56, 10), t.primary());
    // The box makes a circle of radius 14.5 around (50, 44.5), close to the trace's resting height
    // of 45.
    e.stroke(P::ellipse(35.5, 30, 29, 29), t.cutout(0.42), 3);
    // The trace runs from x = 30 to 70, past the ring on both sides, and cuts fully so that it
    // stands out where it crosses the fainter ring.
    e.stroke(P::polyline({{30, 45}, {39.5, 45}, {44.5, 34.5}, {51.5, 54.5}, {56.5, 41}, {60.5, 45}, {70, 45}}),
             t.cutout(1), 3.5);
    e.fill(P::roundedRect(31, 65.5, 25, 4.5, 2.25), t.onPrimaryAccent());
    // The dot's middle is 64.75 + 3 = 67.75, level with the bar's 65.5 + 2.25.
    e.fill(P::ellipse(62, 64.75, 6, 6), t.cutout(1));
}

// A shield with an eye.
void ovrinth(P& e, const VyraEmblemTone& t) {
    VyraFlatDraw::splitShield(e.painter(), t);
    e.fill(P::ellipse(38, 42, 24, 13), t.cutout(0.86));
    // The pupil sits on the eye's centre, 42 + 13 / 2 = 48.5, and is painted back after the eye
    // has been cut.
    e.fill(P::circle(50, 48.5, 4), t.primary());
}

// An activity monitor: rising bars on a plate.
void quarvel(P& e, const VyraEmblemTone& t) {
    e.fill(P::roundedRect(22, 22, 56, 56, 11), t.primary());
    const double heights[] = {12, 22, 16, 30};
    for (int i = 0; i < 4; ++i) {
        // Subtracting the height from 68 gives the bars a common foot: a height of 30 starts at y
        // = 38. Strength grows to the right, 0.5, 0.65, 0.8 and 0.95; in white glass the last is
        // capped at 1.
        e.fill(P::roundedRect(31 + i * 10.5, 68 - heights[i], 6, heights[i], 3), t.cutout(0.5 + i * 0.15));
    }
}

using Routine = void (*)(P&, const VyraEmblemTone&);

// The order is the contract: index i serves position 43 + i, so `drevon` at index 29 is position
// 72. Inserting, removing or moving a routine shifts the emblems after it.
constexpr Routine kRoutines[] = {ostrel,  kestrin, sorvel,  brakka,  pavrin, quilden, rovask,  selvyn,
                                 tormel,  uvrasta, velmor,  wistrel, yarrel, zevrin,  arkensa, bolvane,
                                 crestor, dravel,  erlisk,  fovrel,  grimvel, halvend, irvost, ferrow,
                                 kalvaro, lestrin, movral,  nerask,  pelorin, drevon,  ovrinth, quarvel};
constexpr std::size_t kFirst = 43;

}  // namespace

// Answers false without touching the painter when the position is outside this family, which lets
// the caller tell that nothing was drawn. The range is checked before the subtraction, so the
// index stays inside the table.
bool draw(VyraAppIdentity app, QPainter& painter, const VyraEmblemTone& tone) {
    const auto at = position(app);
    if (at < kFirst || at >= kFirst + std::size(kRoutines)) return false;
    VyraEmblemPainter e(painter, tone);
    kRoutines[at - kFirst](e, tone);
    return true;
}

}  // namespace vyra::VyraEmblemArtworkSystemNet
