/*
 * Runs one picture through a Tesseract engine and turns each text line it finds into an
 * observation with a relative box and at most one reading. The engine lives for a single perform
 * call, so the data folder is all that is shared between calls. The steps depend on their order:
 * variables for loading go into Init, the picture follows once the languages are known to be
 * loaded, and results can be read only after Recognize.
 */
#include "VyraKit/Vision/TesseractTextRecognizer.hpp"
#include "HostPlatform/UnicodeText.hpp"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <memory>
#include <string>

#include "VyraKit/Localization/TextNormalization.hpp"
#include "VyraKit/Vision/TesseractLanguages.hpp"
#include "VyraKit/Vision/VyraVisionError.hpp"

namespace vyra {
namespace {

constexpr const char* errorDomain = "VyraTextRecognizer";

// Tesseract guesses the resolution from the text size when none is given and says so on standard error; the
// guess is what it uses, so it may as well be quiet.
constexpr int assumedResolution = 300;

// GetUTF8Text hands over a new[] buffer that the caller must free with delete[], hence the array
// form of unique_ptr; a null result becomes an empty string.
std::string lineText(const tesseract::ResultIterator& line) {
    std::unique_ptr<char[]> text(line.GetUTF8Text(tesseract::RIL_TEXTLINE));
    return text ? host::trimmingWhitespaceAndNewlines(text.get()) : std::string();
}

// Tesseract goes on without any language after the first whose data it cannot load.
bool allLoaded(const tesseract::TessBaseAPI& api, const std::string& languages) {
    std::vector<std::string> loaded;
    api.GetLoadedLanguagesAsVector(&loaded);
    std::size_t start = 0;
    // For "eng+tur" the names are taken at 0 to 3 and 4 to 7; start then becomes 8, past the size
    // of 7, and the loop ends. The min turns npos into the end of the last name.
    while (start <= languages.size()) {
        const auto end = std::min(languages.find('+', start), languages.size());
        if (std::find(loaded.begin(), loaded.end(), languages.substr(start, end - start)) == loaded.end()) return false;
        start = end + 1;
    }
    return true;
}

// Tesseract measures from the top, the result from the bottom. In a picture 200 high, a line from
// top 20 to bottom 60 gets y = (200 - 60) / 200 = 0.7 and height 0.2. The sides must not be zero,
// which perform ensures by returning early.
VyraRect normalisedBox(int left, int top, int right, int bottom, const VyraImage& image) {
    const double width = image.width();
    const double height = image.height();
    return {left / width, (height - bottom) / height, (right - left) / width, (bottom - top) / height};
}

}  // namespace

std::vector<VyraComputeDevice> TesseractTextRecognizer::allComputeDevices() const {
    return {{VyraComputeDevice::Kind::cpu, "CPU"}};
}

std::vector<VyraTextObservation> TesseractTextRecognizer::perform(const VyraImage& image,
                                                                  const VyraTextRecognitionRequest& request) {
    if (image.isEmpty()) return {};

    // These go into Init rather than SetVariable because the dictionaries are loaded during Init;
    // switching them off later would have no effect.
    std::vector<std::string> names = {"debug_file"};
    std::vector<std::string> values = {"/dev/null"};
    if (!request.usesLanguageCorrection) {
        for (const char* dictionary : {"load_system_dawg", "load_freq_dawg"}) {
            names.emplace_back(dictionary);
            values.emplace_back("0");
        }
    }
    const auto languages = tesseractLanguages(request.recognitionLanguages);
    // A named copy, so that the c_str() pointer given to Init stays valid during the call.
    const std::string dataFolder = dataFolder_ ? dataFolder_->string() : std::string();
    tesseract::TessBaseAPI api;
    if (api.Init(dataFolder_ ? dataFolder.c_str() : nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr,
                 0, &names, &values, false) != 0 ||
        !allLoaded(api, languages)) {
        throw VyraVisionError(errorDomain, 1, "The text recognition data for \"" + languages + "\" is not installed.");
    }
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetVariable("tessedit_do_invert",
                    request.recognitionLevel == VyraTextRecognitionLevel::accurate ? "1" : "0");
    api.SetImage(image.rgba().data(), image.width(), image.height(), 4, image.width() * 4);
    // The resolution belongs to the current picture, so it has to be set after SetImage.
    api.SetSourceResolution(assumedResolution);
    if (api.Recognize(nullptr) != 0) throw VyraVisionError(errorDomain, 2, "The text could not be recognized.");

    std::vector<VyraTextObservation> observations;
    // The caller owns the iterator, which reads the engine's own data; being declared after `api`,
    // it is destroyed first.
    std::unique_ptr<tesseract::ResultIterator> line(api.GetIterator());
    if (!line) return observations;
    do {
        int left = 0, top = 0, right = 0, bottom = 0;
        // In a do-while loop `continue` goes to the condition, so Next still moves on to the
        // following line.
        if (!line->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) continue;
        VyraTextObservation observation{normalisedBox(left, top, right, bottom, image), {}};
        if (auto text = lineText(*line); !text.empty()) {
            // Tesseract's confidence runs from 0 to 100: 87 becomes 0.87.
            observation.candidates.push_back({std::move(text), line->Confidence(tesseract::RIL_TEXTLINE) / 100.0f});
        }
        // A line with a box but no text is still reported, with no candidates.
        observations.push_back(std::move(observation));
    } while (line->Next(tesseract::RIL_TEXTLINE));
    return observations;
}

}  // namespace vyra
