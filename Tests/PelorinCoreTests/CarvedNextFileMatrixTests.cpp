// A file of every kind the carver knows, cut short at a cluster boundary, with a whole file of
// every kind right behind the cut or a few bytes on: the whole file is found to the byte, and the
// cut one never passes for whole nor, where a structure gives its length, reaches into it; a
// guessed length that reaches into it is graded as cut.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PelorinCore/Engine/FileCarvingEngine.hpp"
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCoreTests/Support/CarvedKindSamples.hpp"
#include "PelorinCoreTests/Support/EveryCategory.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Utilities/VyraSha256Stream.hpp"

namespace {

using carving::Bytes;
using pelorin::RecoverableFileItem;
using pelorin::RescueIntegrity;

constexpr std::size_t cluster = 4096;
constexpr std::size_t survives = 2 * cluster;  // of the cut file

std::string digest(const Bytes& bytes) {
    vyra::VyraSha256Stream stream;
    stream.update(bytes.data(), bytes.size());
    return stream.hexDigest();
}

class CarvedNextFileMatrix : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::TempDir scratch{"carved-kinds"};
        samples = new carving::KindSamples(carving::kindSamples(scratch.path()));
    }
    static void TearDownTestSuite() {
        delete samples;
        samples = nullptr;
    }

    static inline carving::KindSamples* samples = nullptr;
    testsupport::TempDir dir{"carved-matrix"};
    pelorin::FileCarvingEngine engine;
};

TEST_F(CarvedNextFileMatrix, ACutFileOfEveryKindEndsBeforeAWholeFileOfEveryKind) {
    const auto& catalogue = pelorin::FileSignatureCatalog::allSignatures();
    for (const auto& [id, bytes] : samples->whole) {
        ASSERT_TRUE(std::ranges::any_of(catalogue, [&](const auto& spec) { return spec.id == id; })) << id;
    }
    std::vector<std::pair<std::string, const Bytes*>> cutKinds;
    for (const auto& [id, bytes] : samples->whole) cutKinds.emplace_back(id, &bytes);
    for (const auto& [id, bytes] : samples->unbounded) cutKinds.emplace_back(id, &bytes);

    for (const auto& [cutKind, cutSample] : cutKinds) ASSERT_GE(cutSample->size(), survives + cluster) << cutKind;

    // One slot per cut kind, kind of whole file and gap: the cut file at a cluster, the whole one
    // right behind it or a few bytes on. All of them on one card, swept once per filler.
    struct Slot {
        std::size_t cutAt;
        std::size_t wholeAt;
        const std::string* cutKind;
        const std::string* kind;
        const Bytes* bytes;
    };
    std::vector<Slot> slots;
    std::size_t at = cluster;
    for (const auto& [cutKind, cutSample] : cutKinds) {
        for (const std::size_t gap : {std::size_t{0}, std::size_t{7}}) {
            for (const auto& [kind, bytes] : samples->whole) {
                slots.push_back({at, at + survives + gap, &cutKind, &kind, &bytes});
                at = (at + survives + gap + bytes.size() + 2 * cluster) / cluster * cluster;
            }
        }
    }
    for (const bool randomFill : {false, true}) {
        carving::RawImage image(at + cluster, randomFill);
        std::size_t slot = 0;
        for (const auto& [cutKind, cutSample] : cutKinds) {
            const Bytes cut(cutSample->begin(), cutSample->begin() + survives);
            for (; slot < slots.size() && slots[slot].cutKind == &cutKind; ++slot) {
                image.place(slots[slot].cutAt, cut).place(slots[slot].wholeAt, *slots[slot].bytes);
            }
        }
        const auto path = image.write(dir / "card.img");
        const auto items = engine.scan(path.string(), std::nullopt, 0, std::nullopt, rescuesupport::everyCategory,
                                       false, 16, false, {}, {}, {});

        const auto itemAt = [&](std::size_t offset) -> const RecoverableFileItem* {
            const auto found = std::ranges::lower_bound(items, offset, {}, &RecoverableFileItem::byteOffset);
            return found == items.end() || found->byteOffset != offset ? nullptr : &*found;
        };
        for (const auto& slot : slots) {
            SCOPED_TRACE(*slot.cutKind + " cut, then " + *slot.kind + (randomFill ? ", random" : ", zero") +
                         " filler, gap " + std::to_string(slot.wholeAt - slot.cutAt - survives));
            const auto* whole = itemAt(slot.wholeAt);
            if (whole == nullptr) {
                ADD_FAILURE() << "the whole file is not listed";
                continue;
            }
            EXPECT_EQ(whole->byteLength, std::ssize(*slot.bytes));
            EXPECT_EQ(whole->sha256, digest(*slot.bytes));
            if (const auto* cutItem = itemAt(slot.cutAt)) {
                EXPECT_NE(cutItem->integrity, RescueIntegrity::excellent);
                // A guessed length hides nothing and keeps its bytes, but the file found inside them
                // marks it cut; only a structure ends before the next file.
                const std::uint64_t cutEnd = cutItem->byteOffset + static_cast<std::uint64_t>(cutItem->byteLength);
                if (samples->whole.contains(*slot.cutKind)) {
                    EXPECT_LE(cutEnd, slot.wholeAt);
                } else if (cutEnd > slot.wholeAt) {
                    EXPECT_EQ(cutItem->integrity, RescueIntegrity::partial);
                }
            }
        }
    }
}

}  // namespace
