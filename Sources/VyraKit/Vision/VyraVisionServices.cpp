/*
 * Connects callers to the recogniser, the feature print and the registration, and decides what a
 * failure means for each. Text recognition goes through up to three attempts on the same
 * recogniser, feature prints turn an absent result into an exception, and offsets turn it into
 * zero.
 */
#include "VyraKit/Vision/VyraVisionServices.hpp"

#include <algorithm>

#include "VyraKit/Vision/PhaseCorrelation.hpp"
#include "VyraKit/Vision/TesseractTextRecognizer.hpp"
#include "VyraKit/Vision/VyraVisionError.hpp"

namespace vyra::VyraVisionServices {
namespace {

// Makes one request and flattens its observations into lines, keeping the recogniser's order.
// Errors from the recogniser pass straight through to recognizeText, which decides on another
// attempt.
VyraOCRResult attempt(const VyraImage& image, const std::vector<std::string>& languages,
                      VyraTextRecognitionLevel level, bool onProcessor, VyraTextRecognizer& recognizer) {
    VyraTextRecognitionRequest request;
    request.recognitionLevel = level;
    request.usesLanguageCorrection = true;
    request.automaticallyDetectsLanguage = true;
    request.recognitionLanguages = languages;
    if (onProcessor) {
        const auto devices = recognizer.allComputeDevices();
        const auto cpu = std::find_if(devices.begin(), devices.end(),
                                      [](const auto& device) { return device.kind == VyraComputeDevice::Kind::cpu; });
        // Without a processor in the list the device stays unset and the engine chooses, so the
        // attempt is still made.
        if (cpu != devices.end()) request.mainStageComputeDevice = *cpu;
    }

    VyraOCRResult result;
    for (const auto& observation : recognizer.perform(image, request)) {
        const auto top = observation.topCandidates(1);
        // An observation without readings has no text to show and gives no line.
        if (top.empty()) continue;
        result.lines.push_back({top.front().string, observation.boundingBox, top.front().confidence});
    }
    return result;
}

}  // namespace

VyraOCRResult recognizeText(const VyraImage& image, const std::vector<std::string>& languages, bool accurate) {
    TesseractTextRecognizer recognizer;
    return recognizeText(image, languages, accurate, recognizer);
}

VyraOCRResult recognizeText(const VyraImage& image, const std::vector<std::string>& languages, bool accurate,
                            VyraTextRecognizer& recognizer) {
    // When `accurate` is false all three attempts run at the fast level.
    const auto level = accurate ? VyraTextRecognitionLevel::accurate : VyraTextRecognitionLevel::fast;
    try {
        return attempt(image, languages, level, false, recognizer);
    } catch (const VyraVisionError&) {
    }
    try {
        return attempt(image, languages, level, true, recognizer);
    } catch (const VyraVisionError&) {
    }
    // Outside any try block, so this attempt's error reaches the caller.
    return attempt(image, languages, VyraTextRecognitionLevel::fast, true, recognizer);
}

VyraFeaturePrintObservation featurePrint(const VyraImage& image) {
    auto observation = VyraFeaturePrintObservation::generate(image);
    if (!observation) throw VyraVisionError("VyraVisionServices", 1, "Could not compute image feature print.");
    // The value sits inside a local optional, so without the move it would be copied on return.
    return std::move(*observation);
}

VyraImageOffset translationalOffset(const VyraImage& from, const VyraImage& to) {
    return registerTranslation(from, to).value_or(VyraImageOffset{});
}

}  // namespace vyra::VyraVisionServices
