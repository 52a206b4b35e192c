/*
 * Describes a picture by 63 numbers and compares two such descriptions. Generating one runs the
 * grey picture through a cosine transform and scales the low frequencies to unit length, which is
 * what lets computeDistance stay a plain Euclidean distance with a fixed range.
 */
#include "VyraKit/Vision/VyraFeaturePrintObservation.hpp"

#include <cmath>

#include "VyraKit/Vision/FftwPlan.hpp"
#include "VyraKit/Vision/GreyPlane.hpp"

namespace vyra {
namespace {

constexpr int sampleSide = 32;
constexpr int frequencySide = 8;

}  // namespace

std::optional<VyraFeaturePrintObservation> VyraFeaturePrintObservation::generate(const VyraImage& image) {
    if (image.isEmpty()) return std::nullopt;
    auto samples = resampled(greyPlane(image), sampleSide, sampleSide).values;
    std::vector<double> frequencies(samples.size());
    FftwPlan::cosine(sampleSide, sampleSide, samples, frequencies).execute();

    std::vector<float> data;
    data.reserve(frequencySide * frequencySide - 1);
    double lengthSquared = 0;
    for (int v = 0; v < frequencySide; ++v) {
        for (int u = 0; u < frequencySide; ++u) {
            if (u == 0 && v == 0) continue;  // the overall brightness
            // The transform's rows are 32 long although only 8 values of each are used: v = 2, u =
            // 3 reads index 67.
            const double value = frequencies[static_cast<std::size_t>(v) * sampleSide + u];
            data.push_back(static_cast<float>(value));
            lengthSquared += value * value;
        }
    }
    // Below this the picture is flat but for rounding.
    if (lengthSquared > 1e-12) {
        const double length = std::sqrt(lengthSquared);
        // Doubling the contrast doubles every value and the length alike, so the quotient stays
        // the same.
        for (auto& value : data) value = static_cast<float>(value / length);
    } else {
        // Dividing by a length near zero would blow rounding noise up into a pattern. All zeros
        // lie at distance 0 from another flat picture.
        for (auto& value : data) value = 0;
    }
    return VyraFeaturePrintObservation(std::move(data));
}

float VyraFeaturePrintObservation::computeDistance(const VyraFeaturePrintObservation& other) const {
    double sum = 0;
    for (std::size_t i = 0; i < data_.size() && i < other.data_.size(); ++i) {
        const double difference = static_cast<double>(data_[i]) - other.data_[i];
        sum += difference * difference;
    }
    return static_cast<float>(std::sqrt(sum));
}

}  // namespace vyra
