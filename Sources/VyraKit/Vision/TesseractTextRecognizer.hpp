#pragma once
// Text recognition with Tesseract's neural line recogniser, on the processor (the only compute device it has).
//
// The fast level reads text as it is; the accurate level also tries each line as light text on a dark ground.
// Language correction is Tesseract's dictionary, which is left out when the request turns correction off.
// Tesseract cannot tell the language on its own; the request's languages are all tried together. Lines come in
// reading order, one observation per line with one reading. Fails with a VyraVisionError of domain
// "VyraTextRecognizer": code 1 when the language data cannot be loaded, code 2 when recognition fails.

#include <filesystem>
#include <optional>

#include "VyraKit/Vision/VyraTextRecognizer.hpp"

namespace vyra {

class TesseractTextRecognizer final : public VyraTextRecognizer {
public:
    // Language data from `dataFolder`, else from where Tesseract looks by default ($TESSDATA_PREFIX, then the
    // system's folder).
    explicit TesseractTextRecognizer(std::optional<std::filesystem::path> dataFolder = std::nullopt)
        : dataFolder_(std::move(dataFolder)) {}

    std::vector<VyraComputeDevice> allComputeDevices() const override;
    std::vector<VyraTextObservation> perform(const VyraImage& image,
                                             const VyraTextRecognitionRequest& request) override;

private:
    std::optional<std::filesystem::path> dataFolder_;
};

}  // namespace vyra
