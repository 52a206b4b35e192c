#pragma once
// A rectangle in screen coordinates as a sibling publishes it (the frames of Dunmar's two windows).

#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

// A rectangle as the desktop measures it: origin and size exactly as given.
struct VyraRectangle {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    // The usual half-open test: the left and bottom edges belong to the rectangle, the far edges do not.
    bool contains(double pointX, double pointY) const;
    friend bool operator==(const VyraRectangle&, const VyraRectangle&) = default;
};

struct VyraScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // A rectangle as a sibling builds it: a negative or not-a-number size becomes 0, the origin stays.
    static VyraScreenRect make(VyraScreenRect fields);
    static VyraScreenRect make(const VyraRectangle& rectangle);

    VyraRectangle nsRect() const { return {x, y, width, height}; }

    friend bool operator==(const VyraScreenRect&, const VyraScreenRect&) = default;
};

void toJson(host::Json& out, const VyraScreenRect& value);
void fromJson(const host::Json& in, VyraScreenRect& value);

}  // namespace vyra
