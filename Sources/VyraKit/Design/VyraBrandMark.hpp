#pragma once
// The brand mark: a suite application's emblem, the running application's, or the maker's own vector mark of
// three pieces in white-to-grey with a diagonal sheen.

#include <QPointF>
#include <QWidget>

#include <array>
#include <optional>

#include "VyraKit/Design/VyraAppIdentity.hpp"

namespace vyra {

class VyraBrandMarkStyle {
public:
    enum class Kind { app, currentApp, brantovelSuite };

    static VyraBrandMarkStyle app(VyraAppIdentity identity) { return {Kind::app, identity}; }
    static VyraBrandMarkStyle currentApp() { return {Kind::currentApp, std::nullopt}; }
    static VyraBrandMarkStyle brantovelSuite() { return {Kind::brantovelSuite, std::nullopt}; }

    Kind kind() const { return kind_; }
    // The identity whose emblem stands for the style; none for the maker's mark, and none for the running
    // application when it is no suite application.
    std::optional<VyraAppIdentity> resolvedIdentity() const;

private:
    VyraBrandMarkStyle(Kind kind, std::optional<VyraAppIdentity> identity) : kind_(kind), identity_(identity) {}

    Kind kind_;
    std::optional<VyraAppIdentity> identity_;
};

// The vector mark's three closed polygons in a 64 × 64 view box, in drawing order.
namespace VyraBrandMarkGeometry {

inline constexpr double viewBoxSize = 64;
using Piece = std::array<QPointF, 8>;
const Piece& leftPiece();
const Piece& topRightPiece();
const Piece& bottomRightPiece();
// topRightPiece, leftPiece, bottomRightPiece
const std::array<const Piece*, 3>& allPieces();

}  // namespace VyraBrandMarkGeometry

class VyraBrandMark : public QWidget {
public:
    VyraBrandMark(double size, VyraBrandMarkStyle style, QWidget* parent = nullptr);

    double size() const { return size_; }
    const VyraBrandMarkStyle& style() const { return style_; }
    // Whether the vector mark is drawn rather than an emblem.
    bool showsVectorMark() const { return showsVectorMark_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    VyraBrandMarkStyle style_;
    bool showsVectorMark_;
};

}  // namespace vyra
