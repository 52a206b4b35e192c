/*
 * Tests points against a rectangle, bounds the size of a published rectangle and converts it to
 * and from a JSON object of four numbers.
 */
#include "VyraKit/System/VyraScreenRect.hpp"

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/System/SuiteValueLimits.hpp"

namespace vyra {

bool VyraRectangle::contains(double pointX, double pointY) const {
    // With x 10 and width 5, a point at 10 is inside and one at 15 is not; a zero width or height
    // contains nothing.
    return pointX >= x && pointX < x + width && pointY >= y && pointY < y + height;
}

VyraScreenRect VyraScreenRect::make(VyraScreenRect fields) {
    fields.width = suitelimits::notBelow(fields.width, 0.0);
    fields.height = suitelimits::notBelow(fields.height, 0.0);
    return fields;
}

VyraScreenRect VyraScreenRect::make(const VyraRectangle& rectangle) {
    // Goes through the other overload so that both apply the same size rule.
    return make(VyraScreenRect{rectangle.x, rectangle.y, rectangle.width, rectangle.height});
}

void toJson(host::Json& out, const VyraScreenRect& value) {
    host::JsonObjectWriter{out}("x", value.x)("y", value.y)("width", value.width)("height", value.height);
}

void fromJson(const host::Json& in, VyraScreenRect& value) {
    host::JsonObjectReader{in}("x", value.x)("y", value.y)("width", value.width)("height", value.height);
}

}  // namespace vyra
