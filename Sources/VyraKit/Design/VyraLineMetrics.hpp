#pragma once
// Line metrics that make room for accented capitals: the dots and breves of "İ", "Ğ" and "Â" stand above the
// ascent that many fonts report, so a label sized and placed by that ascent alone cuts them at its top edge.

#include <QFont>

class QLabel;

namespace vyra {

struct VyraLineMetrics {
    double ascent = 0;  // from the top of the line to the baseline, accented capitals included
    double descent = 0;

    double height() const { return ascent + descent; }
    // The baseline of one line placed in the middle of a box of the given height.
    double centredBaseline(double boxHeight) const { return (boxHeight - height()) / 2 + ascent; }
};

// Measured once per font.
VyraLineMetrics vyraLineMetrics(const QFont& font);

// The whole pixels that accented capitals reach above the font's own ascent.
int vyraAccentRoom(const QFont& font);

// Keeps that room above the first line of a label that places its text by the font's own ascent, as a top
// margin (a larger margin of its own stays), and repaints the margin with the text when the text changes. Called
// again when the label's font changes.
void vyraKeepAccentRoom(QLabel& label);

}  // namespace vyra
