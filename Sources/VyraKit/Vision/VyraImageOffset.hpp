#pragma once

namespace vyra {

// How far, in pixels, the content of one picture lies from where it is in another: dx to the right, dy upward
// (the lower-left origin of recognised bounding boxes).
struct VyraImageOffset {
    double dx = 0;
    double dy = 0;

    bool operator==(const VyraImageOffset&) const = default;
};

}  // namespace vyra
