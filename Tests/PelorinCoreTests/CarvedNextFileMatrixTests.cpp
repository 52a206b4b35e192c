// A file of every kind the carver knows, and of other forms of some kinds, cut short at a
// cluster boundary, with a whole file of every kind right behind the cut or a few bytes on, on
// cards whose free space holds zeros, random bytes or text: the file behind is listed (to the
// byte, for the kinds whose structure gives their end), and the cut one never passes for whole;
// where it reaches into the file behind, it is graded as cut.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCoreTests/Support/KindSampleScan.hpp"

namespace {

using carving::Bytes;
using carving::digest;
using carving::fillerName;
using carving::Filler;
using pelorin::RecoverableFileItem;
using pelorin::RescueIntegrity;

constexpr std::size_t cluster = 4096;
constexpr std::size_t survives = 2 * cluster;  // of the cut file
// Past the rest of any cut file, as its structure states it.
constexpr std::size_t fillerBehind = 64 * 1024;

class CarvedNextFileMatrix : public carving::KindSampleScan {};

TEST_F(CarvedNextFileMatrix, ACutFileOfEveryKindHidesNoFileOfAnyKindBehindIt) {
    const auto& catalogue = pelorin::FileSignatureCatalog::allSignatures();
    const auto nextKinds = everyKind();
    ASSERT_EQ(nextKinds.size(), catalogue.size());
    for (const auto& spec : catalogue) ASSERT_TRUE(nextKinds.contains(spec.id)) << spec.id;
    std::map<std::string, const Bytes*> cutKinds = nextKinds;
    for (const auto& [name, bytes] : samples->otherForms) cutKinds.emplace(name, &bytes);
    for (const auto& [kind, bytes] : cutKinds) ASSERT_GE(bytes->size(), survives + cluster) << kind;

    // One slot per cut kind and kind of file behind it: the cut file at a cluster, the whole one
    // right behind it or a few bytes on, each pair once with either gap over the three fillers;
    // and one slot per cut kind with none behind it.
    struct Slot {
        std::size_t cutAt;
        std::size_t wholeAt;
        const std::string* cutKind;
        const std::string* kind;
        const Bytes* cut;
        const Bytes* bytes;
    };
    const Filler fillers[] = {Filler::zero, Filler::random, Filler::text};
    for (std::size_t f = 0; f < std::size(fillers); ++f) {
        const Filler filler = fillers[f];
        std::vector<Slot> slots;
        std::size_t at = cluster;
        std::size_t pair = f;
        for (const auto& [cutKind, cut] : cutKinds) {
            for (const auto& [kind, bytes] : nextKinds) {
                const std::size_t gap = pair++ % 2 == 0 ? 0 : 7;
                slots.push_back({at, at + survives + gap, &cutKind, &kind, cut, bytes});
                at = (at + survives + gap + bytes->size() + 2 * cluster) / cluster * cluster;
            }
            // And with nothing but filler where the rest of it was.
            slots.push_back({at, 0, &cutKind, nullptr, cut, nullptr});
            at += survives + fillerBehind;
        }
        carving::RawImage image(at + cluster, filler);
        for (const auto& slot : slots) {
            image.place(slot.cutAt, Bytes(slot.cut->begin(), slot.cut->begin() + survives));
            if (slot.bytes != nullptr) image.place(slot.wholeAt, *slot.bytes);
        }
        const auto items = scan(image);

        for (const auto& slot : slots) {
            if (slot.bytes == nullptr) {
                SCOPED_TRACE(*slot.cutKind + " cut, in " + fillerName(filler) + " filler");
                const auto* cutItem = itemAt(items, slot.cutAt);
                if (cutItem != nullptr) {
                    EXPECT_NE(cutItem->integrity, RescueIntegrity::excellent);
                }
                continue;
            }
            SCOPED_TRACE(*slot.cutKind + " cut, then " + *slot.kind + ", " + fillerName(filler) + " filler, gap " +
                         std::to_string(slot.wholeAt - slot.cutAt - survives));
            const auto* whole = itemAt(items, slot.wholeAt);
            if (whole == nullptr) {
                ADD_FAILURE() << "the file behind the cut one is not listed";
                continue;
            }
            if (samples->whole.contains(*slot.kind)) {
                EXPECT_EQ(whole->byteLength, std::ssize(*slot.bytes));
                EXPECT_EQ(whole->sha256, digest(*slot.bytes));
            }
            if (const auto* cutItem = itemAt(items, slot.cutAt)) {
                EXPECT_NE(cutItem->integrity, RescueIntegrity::excellent);
                const std::uint64_t cutEnd = cutItem->byteOffset + static_cast<std::uint64_t>(cutItem->byteLength);
                // A structure that survived the cut ends it before the file behind; a guessed
                // length (a TIFF's directory lies at its end, lost with it) keeps its bytes.
                if (samples->whole.contains(*slot.cutKind) && !slot.cutKind->starts_with("tiff")) {
                    EXPECT_LE(cutEnd, slot.wholeAt);
                } else if (cutEnd > slot.wholeAt) {
                    EXPECT_EQ(cutItem->integrity, RescueIntegrity::partial);
                }
            }
        }
    }
}

}  // namespace
