/*
 * Feeds pictures with known content to text recognition and checks what comes back. Rendered lines
 * must return as the same text, with a confidence and a box given in fractions of the picture,
 * while a picture without text must return an empty result instead of an error. Language codes
 * reach the recognizer as trained data names joined by plus signs; one test checks that mapping
 * directly, another through the error raised when the data is absent.
 */
#include <gtest/gtest.h>

#include "RenderedText.hpp"
#include "VyraKit/Vision/TesseractLanguages.hpp"
#include "VyraKit/Vision/VyraVisionError.hpp"
#include "VyraKit/Vision/VyraVisionServices.hpp"

namespace {

using vyra::VyraVisionServices::recognizeText;

// Edges may touch the picture's border, so a sum of exactly 1 passes, but a box without area
// fails.
void expectInsidePicture(const vyra::VyraRect& box) {
    EXPECT_GT(box.width, 0);
    EXPECT_GT(box.height, 0);
    EXPECT_GE(box.x, 0);
    EXPECT_GE(box.y, 0);
    EXPECT_LE(box.x + box.width, 1);
    EXPECT_LE(box.y + box.height, 1);
}

TEST(TesseractTextRecognizer, ReadsARenderedLineAtBothLevels) {
    const auto image = testsupport::renderTextLines({"Drive health report 2026"});
    for (const bool accurate : {true, false}) {
        const auto result = recognizeText(image, {"en-US"}, accurate);
        ASSERT_EQ(result.lines.size(), 1u) << accurate;
        EXPECT_EQ(result.lines[0].text, "Drive health report 2026") << accurate;
        EXPECT_GT(result.lines[0].confidence, 0.5f);
        EXPECT_LE(result.lines[0].confidence, 1.0f);
        expectInsidePicture(result.lines[0].boundingBox);
    }
}

TEST(TesseractTextRecognizer, LinesComeTopDownWithBoxesMeasuredFromTheBottom) {
    const auto image = testsupport::renderTextLines({"Surface scan finished", "No bad sectors found"});
    const auto result = recognizeText(image, {}, true);
    ASSERT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(result.fullText(), "Surface scan finished\nNo bad sectors found");
    // List order runs down the page while y grows upwards, so the first line's lower edge must lie
    // above the second line's upper edge, which is y plus height.
    EXPECT_GT(result.lines[0].boundingBox.y, result.lines[1].boundingBox.y + result.lines[1].boundingBox.height);
    // The page's margin is one text height; the lower line sits above it.
    EXPECT_GT(result.lines[1].boundingBox.y, 0.1);
}

TEST(TesseractTextRecognizer, APictureWithoutTextGivesNoLines) {
    const int width = 320, height = 200;
    std::vector<std::uint8_t> rgba(width * height * 4, 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A smooth grey ramp, from 160 at the left edge to 160 + 319 / 4 = 239 at the right;
            // alpha keeps its 255.
            for (int channel = 0; channel < 3; ++channel) rgba[(y * width + x) * 4 + channel] = 160 + x / 4;
        }
    }
    for (const auto& image : {vyra::VyraImage(width, height, rgba), vyra::VyraImage()}) {
        const auto result = recognizeText(image, {"en"}, true);
        EXPECT_TRUE(result.lines.empty());
        EXPECT_EQ(result.fullText(), "");
    }
}

TEST(TesseractTextRecognizer, MissingLanguageDataFailsEveryAttempt) {
    const auto image = testsupport::renderTextLines({"Hello"});
    try {
        recognizeText(image, {"en", "xx-nonexistent"}, true);
        FAIL() << "recognition without language data succeeded";
    } catch (const vyra::VyraVisionError& error) {
        EXPECT_EQ(error.domain(), "VyraTextRecognizer");
        EXPECT_EQ(error.code(), 1);
        // The message names the joined list: "en" has become "eng", and the unknown code went
        // through unchanged.
        EXPECT_NE(error.localizedDescription().find("eng+xx-nonexistent"), std::string::npos);
    }
}

TEST(TesseractTextRecognizer, LanguageCodesBecomeTrainedDataNames) {
    // Order and duplicates are kept, so "zh-Hans" and "zh" each add chi_sim. Regions are dropped
    // after either a hyphen or an underscore, but the script in "zh-Hant-TW" selects chi_tra. No
    // codes at all means English.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "eng"},
        {{"en-US"}, "eng"},
        {{"tr", "en_GB"}, "tur+eng"},
        {{"zh-Hant-TW", "zh-Hans", "zh"}, "chi_tra+chi_sim+chi_sim"},
        {{"pt-BR", "nb"}, "por+nor"},
        {{"eng", "frk"}, "eng+frk"},
    };
    for (const auto& [codes, names] : cases) EXPECT_EQ(vyra::tesseractLanguages(codes), names) << names;
}

}  // namespace
