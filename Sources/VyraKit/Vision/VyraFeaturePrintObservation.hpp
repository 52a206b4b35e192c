#pragma once
// A compact description of what a picture looks like, for telling similar pictures from different ones.
//
// The picture's brightness is shrunk to 32 × 32 and its coarse structure taken from the lowest 8 × 8 cosine
// frequencies, leaving out the overall brightness; the result is scaled to unit length. So a copy that is brighter,
// darker, of higher or lower contrast or of another size lies close to the original, while a picture of something
// else lies far away.

#include <optional>
#include <vector>

#include "VyraKit/Vision/VyraImage.hpp"

namespace vyra {

class VyraFeaturePrintObservation {
public:
    // Absent for a picture without pixels.
    static std::optional<VyraFeaturePrintObservation> generate(const VyraImage& image);

    const std::vector<float>& data() const { return data_; }

    // The Euclidean distance of the two descriptions: 0 for the same picture, up to 2 for opposite ones. A picture
    // of even brightness has no structure to describe; it lies at distance 1 from every picture with some.
    float computeDistance(const VyraFeaturePrintObservation& other) const;

private:
    explicit VyraFeaturePrintObservation(std::vector<float> data) : data_(std::move(data)) {}

    std::vector<float> data_;
};

}  // namespace vyra
