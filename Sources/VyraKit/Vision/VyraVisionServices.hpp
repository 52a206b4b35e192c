#pragma once
// Text recognition and picture comparison. The operations keep no state: any thread may call them, and each call
// makes its own requests.

#include <string>
#include <vector>

#include "VyraKit/Vision/VyraFeaturePrintObservation.hpp"
#include "VyraKit/Vision/VyraImage.hpp"
#include "VyraKit/Vision/VyraImageOffset.hpp"
#include "VyraKit/Vision/VyraOCRResult.hpp"
#include "VyraKit/Vision/VyraTextRecognizer.hpp"

namespace vyra::VyraVisionServices {

// Recognises the text in `image` at the accurate level (else the fast one) with language correction. Accelerators
// fail in ways the processor does not, so a failed attempt is made again on the processor, and once more at the
// fast level there; only the last attempt's error is reported (VyraVisionError). A picture without text gives no
// lines.
VyraOCRResult recognizeText(const VyraImage& image, const std::vector<std::string>& languages, bool accurate);
VyraOCRResult recognizeText(const VyraImage& image, const std::vector<std::string>& languages, bool accurate,
                            VyraTextRecognizer& recognizer);

// Throws VyraVisionError (domain "VyraVisionServices", code 1) for a picture without pixels.
VyraFeaturePrintObservation featurePrint(const VyraImage& image);

// How far the content of `to` lies from where it is in `from`; (0, 0) when there is nothing to align (an empty
// picture, or one of even brightness).
VyraImageOffset translationalOffset(const VyraImage& from, const VyraImage& to);

}  // namespace vyra::VyraVisionServices
