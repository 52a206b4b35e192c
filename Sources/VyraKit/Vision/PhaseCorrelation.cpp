#include "VyraKit/Vision/PhaseCorrelation.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "VyraKit/Vision/FftwPlan.hpp"
#include "VyraKit/Vision/GreyPlane.hpp"

namespace vyra {
namespace {

double hann(int i, int count) {
    if (count < 2) return 1;
    return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (count - 1));
}

// The picture's brightness about its mean, on a width × height canvas (the picture at the top left, the rest at
// the mean), tapered towards the edges. Absent when nothing varies.
std::optional<std::vector<double>> taperedSamples(const VyraImage& image, int width, int height) {
    const auto plane = greyPlane(image);
    const double mean = plane.mean();
    std::vector<double> samples(static_cast<std::size_t>(width) * height, 0.0);
    bool varies = false;
    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x) {
            const double value = plane.at(x, y) - mean;
            varies = varies || std::abs(value) > 1e-9;
            samples[static_cast<std::size_t>(y) * width + x] = value * hann(x, width) * hann(y, height);
        }
    }
    if (!varies) return std::nullopt;
    return samples;
}

// The peak's position refined by the parabola through it and its two neighbours (which wrap around).
double refinedPeak(double before, double peak, double after, int index) {
    const double curvature = before - 2 * peak + after;
    if (curvature >= 0) return index;
    return index + std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5);
}

// A position past the middle of a cyclic axis stands for a negative offset.
double signedOffset(double position, int count) { return position > count / 2.0 ? position - count : position; }

}  // namespace

std::optional<VyraImageOffset> registerTranslation(const VyraImage& reference, const VyraImage& floating) {
    if (reference.isEmpty() || floating.isEmpty()) return std::nullopt;
    const int width = std::max(reference.width(), floating.width());
    const int height = std::max(reference.height(), floating.height());
    auto first = taperedSamples(reference, width, height);
    auto second = taperedSamples(floating, width, height);
    if (!first || !second) return std::nullopt;

    const std::size_t spectrumSize = static_cast<std::size_t>(height) * (width / 2 + 1);
    std::vector<std::complex<double>> firstSpectrum(spectrumSize), secondSpectrum(spectrumSize);
    FftwPlan::forward(height, width, *first, firstSpectrum).execute();
    FftwPlan::forward(height, width, *second, secondSpectrum).execute();

    // Only the phase difference is kept; frequencies where either picture has (next to) nothing carry no phase.
    std::vector<std::complex<double>> crossPower(spectrumSize);
    double strongest = 0;
    for (std::size_t i = 0; i < spectrumSize; ++i) {
        crossPower[i] = secondSpectrum[i] * std::conj(firstSpectrum[i]);
        strongest = std::max(strongest, std::abs(crossPower[i]));
    }
    if (!(strongest > 0)) return std::nullopt;
    for (auto& value : crossPower) {
        const double magnitude = std::abs(value);
        value = magnitude > strongest * 1e-12 ? value / magnitude : 0.0;
    }

    std::vector<double> correlation(static_cast<std::size_t>(width) * height);
    FftwPlan::inverse(height, width, crossPower, correlation).execute();
    const auto peak = std::max_element(correlation.begin(), correlation.end()) - correlation.begin();
    const int peakX = static_cast<int>(peak % width);
    const int peakY = static_cast<int>(peak / width);
    const auto at = [&](int x, int y) {
        return correlation[static_cast<std::size_t>((y + height) % height) * width + (x + width) % width];
    };
    const double x = refinedPeak(at(peakX - 1, peakY), at(peakX, peakY), at(peakX + 1, peakY), peakX);
    const double y = refinedPeak(at(peakX, peakY - 1), at(peakX, peakY), at(peakX, peakY + 1), peakY);
    // Rows run downward, the offset's y upward.
    return VyraImageOffset{signedOffset(x, width), -signedOffset(y, height)};
}

}  // namespace vyra
