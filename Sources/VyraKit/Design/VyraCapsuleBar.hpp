#pragma once
// A progress capsule: a track across the full width, and on it a capsule filled with a gradient from the leading
// to the trailing edge, as wide as the owner's rule gives for the track's width.

#include <QColor>
#include <QWidget>

#include <functional>

namespace vyra {

struct VyraCapsuleBarLook {
    double height = 6;
    QColor track;
    QColor leading;   // gradient start
    QColor trailing;  // gradient end
};

class VyraCapsuleBar : public QWidget {
public:
    using FillWidth = std::function<double(double trackWidth)>;

    VyraCapsuleBar(VyraCapsuleBarLook look, FillWidth fillWidth, QWidget* parent = nullptr);

    // The filled width at the bar's current width, never past its end.
    double filledWidth() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VyraCapsuleBarLook look_;
    FillWidth fillWidth_;
};

}  // namespace vyra
