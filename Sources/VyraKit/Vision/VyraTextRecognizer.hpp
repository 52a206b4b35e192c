#pragma once
// The engine behind text recognition: one request on one picture gives the text observations it found, or fails
// with a VyraVisionError.

#include <optional>
#include <string>
#include <vector>

#include "VyraKit/Vision/VyraImage.hpp"
#include "VyraKit/Vision/VyraOCRResult.hpp"

namespace vyra {

enum class VyraTextRecognitionLevel { fast, accurate };

struct VyraComputeDevice {
    enum class Kind { cpu, gpu, neuralEngine };
    Kind kind = Kind::cpu;
    std::string name;

    bool operator==(const VyraComputeDevice&) const = default;
};

struct VyraTextRecognitionRequest {
    VyraTextRecognitionLevel recognitionLevel = VyraTextRecognitionLevel::accurate;
    bool usesLanguageCorrection = true;
    bool automaticallyDetectsLanguage = false;
    std::vector<std::string> recognitionLanguages;  // language codes such as "en-US"
    // The device for the main recognition stage; absent leaves the choice to the engine.
    std::optional<VyraComputeDevice> mainStageComputeDevice;

    bool operator==(const VyraTextRecognitionRequest&) const = default;
};

struct VyraRecognizedText {
    std::string string;
    float confidence = 0;  // 0 to 1
};

// One piece of text the engine found, with its readings, the most likely first.
struct VyraTextObservation {
    VyraRect boundingBox;
    std::vector<VyraRecognizedText> candidates;

    // The first `maximumCandidateCount` readings.
    std::vector<VyraRecognizedText> topCandidates(std::size_t maximumCandidateCount) const;
};

class VyraTextRecognizer {
public:
    virtual ~VyraTextRecognizer() = default;
    virtual std::vector<VyraComputeDevice> allComputeDevices() const = 0;
    virtual std::vector<VyraTextObservation> perform(const VyraImage& image,
                                                     const VyraTextRecognitionRequest& request) = 0;
};

}  // namespace vyra
