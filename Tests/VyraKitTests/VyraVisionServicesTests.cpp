#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "VyraKit/Vision/VyraVisionError.hpp"
#include "VyraKit/Vision/VyraVisionServices.hpp"

namespace {

using vyra::VyraComputeDevice;
using vyra::VyraImage;
using vyra::VyraTextRecognitionLevel;
namespace vision = vyra::VyraVisionServices;

// Fails its first `failures` attempts (attempt n with error code n) and otherwise reads "attempt n".
class ScriptedRecognizer final : public vyra::VyraTextRecognizer {
public:
    int failures = 0;
    std::vector<VyraComputeDevice> devices = {{VyraComputeDevice::Kind::gpu, "GPU"},
                                              {VyraComputeDevice::Kind::cpu, "CPU"}};
    std::vector<vyra::VyraTextRecognitionRequest> requests;

    std::vector<VyraComputeDevice> allComputeDevices() const override { return devices; }
    std::vector<vyra::VyraTextObservation> perform(const VyraImage&,
                                                   const vyra::VyraTextRecognitionRequest& request) override {
        // Recorded before the throw, so failed attempts are kept too and the size gives the
        // attempt number, starting at 1.
        requests.push_back(request);
        const int n = static_cast<int>(requests.size());
        if (n <= failures) throw vyra::VyraVisionError("Scripted", n, "attempt " + std::to_string(n) + " failed");
        // The three observations have two candidates, none and one. The test expects two lines
        // back: the first candidate of each observation that has any, in this order, with its box
        // and confidence.
        return {
            {{0.1, 0.5, 0.8, 0.2}, {{"attempt " + std::to_string(n), 0.75f}, {"second reading", 0.5f}}},
            {{0.1, 0.1, 0.2, 0.1}, {}},  // nothing legible
            {{0.1, 0.2, 0.3, 0.1}, {{"last", 0.25f}}},
        };
    }
};

// The expected order is the requested level with no device set, the same level on the CPU, then
// the fast level on the CPU. A request that starts at the fast level still makes all three
// attempts, and without a CPU device the three attempts leave the device unset.
TEST(VyraVisionServices, FailedRecognitionMovesToTheProcessorThenToTheFastLevel) {
    using Level = VyraTextRecognitionLevel;
    const VyraComputeDevice cpu{VyraComputeDevice::Kind::cpu, "CPU"};
    struct Attempt {
        Level level;
        std::optional<VyraComputeDevice> device;
    };
    struct Case {
        const char* what;
        bool accurate;
        int failures;
        bool hasCPU;
        std::vector<Attempt> attempts;
        // Since attempt n throws code n, a value of 3 shows that the error of the last attempt
        // reaches the caller, not that of the first.
        std::optional<int> errorCode;  // else the last attempt's text
    };
    const Case cases[] = {
        {"first succeeds", true, 0, true, {{Level::accurate, {}}}, {}},
        {"second succeeds", true, 1, true, {{Level::accurate, {}}, {Level::accurate, cpu}}, {}},
        {"third succeeds", true, 2, true, {{Level::accurate, {}}, {Level::accurate, cpu}, {Level::fast, cpu}}, {}},
        {"all fail", true, 3, true, {{Level::accurate, {}}, {Level::accurate, cpu}, {Level::fast, cpu}}, 3},
        {"fast throughout", false, 3, true, {{Level::fast, {}}, {Level::fast, cpu}, {Level::fast, cpu}}, 3},
        {"no processor device", true, 3, false, {{Level::accurate, {}}, {Level::accurate, {}}, {Level::fast, {}}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRecognizer recognizer;
        recognizer.failures = c.failures;
        // Removes the CPU, which has to stay the last entry in the recognizer's default device
        // list for this to work.
        if (!c.hasCPU) recognizer.devices.pop_back();
        std::optional<vyra::VyraOCRResult> result;
        std::optional<int> errorCode;
        try {
            result = vision::recognizeText(VyraImage(), {"tr-TR", "en"}, c.accurate, recognizer);
        } catch (const vyra::VyraVisionError& error) {
            errorCode = error.code();
        }

        // Fatal on a mismatch, because the loop below indexes both lists by the same i.
        ASSERT_EQ(recognizer.requests.size(), c.attempts.size());
        for (std::size_t i = 0; i < c.attempts.size(); ++i) {
            const auto& request = recognizer.requests[i];
            EXPECT_EQ(request.recognitionLevel, c.attempts[i].level) << i;
            EXPECT_EQ(request.mainStageComputeDevice, c.attempts[i].device) << i;
            EXPECT_TRUE(request.usesLanguageCorrection);
            EXPECT_TRUE(request.automaticallyDetectsLanguage);
            EXPECT_EQ(request.recognitionLanguages, (std::vector<std::string>{"tr-TR", "en"}));
        }
        EXPECT_EQ(errorCode, c.errorCode);
        if (!c.errorCode) {
            ASSERT_TRUE(result);
            const std::string expected = "attempt " + std::to_string(c.attempts.size());
            EXPECT_EQ(result->lines, (std::vector<vyra::VyraOCRLine>{{expected, {0.1, 0.5, 0.8, 0.2}, 0.75f},
                                                                     {"last", {0.1, 0.2, 0.3, 0.1}, 0.25f}}));
            EXPECT_EQ(result->fullText(), expected + "\nlast");
        }
    }
}

// A grey landscape of soft blobs and bars, the same for the same seed.
struct Scene {
    int width, height;
    // Row by row, with (x, y) at y * width + x. Values may leave 0 to 255 while blobs add up; crop
    // clamps them.
    std::vector<double> grey;

    Scene(int w, int h, unsigned seed) : width(w), height(h), grey(static_cast<std::size_t>(w) * h) {
        // Each call advances the seed parameter, with unsigned wraparound, and returns its bits 8
        // to 23, a value from 0 to 65535.
        auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFF; };
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) grey[y * w + x] = 60 + 60.0 * x / w;
        }
        for (int i = 0; i < 14; ++i) {
            // Draws happen left to right, so reordering these variables or adding a draw changes
            // every scene and the distances the tests measure. Radius runs from 6 to 23 and lift
            // from 40 to 139.
            const double cx = next() % w, cy = next() % h, radius = 6 + next() % 18, lift = 40 + next() % 100;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                    // Even blobs brighten at full strength and odd ones darken at half: a lift of
                    // 100 adds 100 at the centre of one and takes 50 from the other.
                    grey[y * w + x] += (i % 2 ? -0.5 : 1) * lift * std::exp(-d2 / (2 * radius * radius));
                }
            }
        }
        for (int i = 0; i < 4; ++i) {
            const int x0 = next() % w, y0 = next() % h, bw = 5 + next() % 30, bh = 5 + next() % 30;
            // Bars overwrite what is below them, giving hard edges, and are cut off at the right
            // and bottom borders.
            for (int y = y0; y < std::min(h, y0 + bh); ++y) {
                for (int x = x0; x < std::min(w, x0 + bw); ++x) grey[y * w + x] = 230;
            }
        }
    }

    // The part of the scene from (left, top), `lift` brighter.
    VyraImage crop(int left, int top, int w, int h, int lift = 0) const {
        // Filled with 255 so that alpha stays opaque, as the loop writes just the three colour
        // channels. The window must lie inside the scene, since the index is not checked.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 255);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Clamped before the cast, because converting an out-of-range double to a byte is
                // undefined. A grey of 250 with a lift of 20 becomes 255.
                const auto value = static_cast<std::uint8_t>(
                    std::clamp(grey[(top + y) * width + left + x] + lift, 0.0, 255.0));
                for (int channel = 0; channel < 3; ++channel) rgba[(y * w + x) * 4 + channel] = value;
            }
        }
        return VyraImage(w, h, std::move(rgba));
    }
};

// Sets all four bytes of a pixel, so alpha takes the value as well.
VyraImage flat(int w, int h, std::uint8_t value) {
    return VyraImage(w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, value));
}

TEST(VyraVisionServices, TranslationFindsTheOffsetOfAShiftedCopyWithinAPixel) {
    // The scene is larger than the crops, so the shifted window, starting at (52, 57), still shows
    // real content along its edges instead of padding.
    const Scene scene(256, 256, 11);
    const auto image = scene.crop(64, 64, 128, 128);
    // Content 12 pixels further right and 7 further down (y counts upward).
    const auto shifted = scene.crop(64 - 12, 64 - 7, 128, 128);

    const auto forward = vision::translationalOffset(image, shifted);
    EXPECT_NEAR(forward.dx, 12, 1.0);
    EXPECT_NEAR(forward.dy, -7, 1.0);
    const auto backward = vision::translationalOffset(shifted, image);
    EXPECT_NEAR(backward.dx, -12, 1.0);
    EXPECT_NEAR(backward.dy, 7, 1.0);
    const auto same = vision::translationalOffset(image, image);
    EXPECT_NEAR(same.dx, 0, 0.01);
    EXPECT_NEAR(same.dy, 0, 0.01);

    // A copy of another size is compared on the larger canvas.
    const auto smaller = scene.crop(64 - 12, 64 - 7, 96, 100);
    // The smaller crop starts at the same corner as the shifted one, so the same offset is
    // expected.
    const auto fromSmaller = vision::translationalOffset(image, smaller);
    EXPECT_NEAR(fromSmaller.dx, 12, 1.0);
    EXPECT_NEAR(fromSmaller.dy, -7, 1.0);
}

TEST(VyraVisionServices, NothingToAlignGivesAZeroOffset) {
    const auto image = Scene(96, 96, 5).crop(0, 0, 96, 96);
    for (const auto& other : {flat(96, 96, 128), VyraImage()}) {
        EXPECT_EQ(vision::translationalOffset(image, other), vyra::VyraImageOffset{});
        EXPECT_EQ(vision::translationalOffset(other, image), vyra::VyraImageOffset{});
    }
}

TEST(VyraVisionServices, AFeaturePrintIsNearerToABrightenedCopyThanToAnotherPicture) {
    const Scene scene(200, 160, 3);
    const auto original = scene.crop(0, 0, 200, 160);
    const auto print = vision::featurePrint(original);
    const auto brighter = vision::featurePrint(scene.crop(0, 0, 200, 160, 20));
    // Not a scaled copy: positions wrap at the new size and radii keep their pixel size. A draw of
    // 150 lands at x = 150 in the wide scene but at x = 50 here.
    const auto halfSize = vision::featurePrint(Scene(100, 80, 3).crop(0, 0, 100, 80));
    const auto other = vision::featurePrint(Scene(200, 160, 4).crop(0, 0, 200, 160));
    const auto plain = vision::featurePrint(flat(200, 160, 90));

    EXPECT_EQ(print.computeDistance(print), 0.0f);
    EXPECT_LT(print.computeDistance(brighter), 0.1f);
    // Relative to the brightened copy, so the check asks for a clear gap without fixing an
    // absolute distance for unrelated pictures.
    EXPECT_GT(print.computeDistance(other), 5 * print.computeDistance(brighter));
    EXPECT_EQ(print.computeDistance(other), other.computeDistance(print));
    EXPECT_NEAR(print.computeDistance(plain), 1.0f, 1e-6);
    EXPECT_GT(print.computeDistance(halfSize), print.computeDistance(brighter));
}

TEST(VyraVisionServices, APictureWithoutPixelsHasNoFeaturePrint) {
    try {
        // Zero pixels match an empty buffer, so the image itself can be built and the error comes
        // from featurePrint.
        vision::featurePrint(VyraImage(0, 5, {}));
        FAIL() << "a feature print of nothing";
    } catch (const vyra::VyraVisionError& error) {
        EXPECT_EQ(error.domain(), "VyraVisionServices");
        EXPECT_EQ(error.code(), 1);
        EXPECT_EQ(error.localizedDescription(), "Could not compute image feature print.");
    }
    EXPECT_THROW(VyraImage(2, 2, std::vector<std::uint8_t>(15)), std::invalid_argument);
    // The product of the two negative sides is 1, which fits the 4 bytes given, so a size check
    // alone would let this through.
    EXPECT_THROW(VyraImage(-1, -1, std::vector<std::uint8_t>(4)), std::invalid_argument);
}

}  // namespace
