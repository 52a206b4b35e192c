// Files of every kind the carver knows, in the sizes and settings their producers write, cut short
// at a cluster boundary with a whole file of every kind right behind the cut or a few bytes on, on
// cards whose free space holds zeros, random bytes or text: the file behind is listed (to the byte,
// for the kinds whose structure gives their end), and the cut one never passes for whole; where it
// reaches into the file behind, it is graded as cut. And every one of them whole, with another
// right behind it: found to the byte, with the grade its end earns.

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
constexpr std::size_t sector = 512;
// Past the rest of any cut file, as its structure states it.
constexpr std::size_t fillerBehind = 64 * 1024;
constexpr Filler fillers[] = {Filler::zero, Filler::random, Filler::text};
// Kinds of which two files end to end are one file of that kind.
constexpr std::string_view joinableKinds[] = {"gzip", "bz2", "xz", "zstd", "ogg"};

using End = carving::KindForm::End;

// One file as the matrix places it: a form of a kind, and what its end rests on; the carver should
// find it to the byte where its end is known.
struct Form {
    const std::string* kind;
    std::string name;
    const Bytes* bytes;
    End end;

    bool whole() const { return end != End::unknown; }
};

constexpr std::string_view isoMediaKinds[] = {"mp4_isom", "mp4_mp42", "mov_qt", "video_3gp",
                                              "heic",     "avif",     "cr3",    "m4a"};

// ISO media files and the other kind of them each is followed by at gap 0 in one filler.
constexpr std::pair<std::string_view, std::string_view> isoMediaPairs[] = {
    {"heic", "avif"},       {"avif", "heic"},     {"cr3", "heic"},           {"mp4_isom", "mov_qt"},
    {"mov_qt", "mp4_isom"}, {"m4a", "video_3gp"}, {"video_3gp", "mp4_mp42"}, {"mp4_mp42", "m4a"}};

bool isISOMedia(const Form& form) { return std::ranges::find(isoMediaKinds, *form.kind) != std::end(isoMediaKinds); }

std::size_t nextCluster(std::size_t at) { return (at + 2 * cluster) / cluster * cluster; }

// What survives of a file cut where a cluster ends: eight clusters of a large one (several frames of
// a recording), two of others, or for a small file its first sectors.
std::size_t survivingPart(std::size_t size) {
    if (size >= 12 * cluster) return 8 * cluster;
    if (size >= 3 * cluster) return 2 * cluster;
    if (size >= 2 * cluster) return cluster;
    return std::max(sector, size / 2 / sector * sector);
}

class CarvedNextFileMatrix : public carving::KindSampleScan {
protected:
    // Every form of every kind, and the forms of each kind.
    void SetUp() override {
        for (const auto& [kind, forms] : samples->whole) {
            for (const auto& form : forms) {
                everyForm.push_back({&kind, form.name, &form.bytes, form.end});
                byKind[kind].push_back(everyForm.back());
            }
        }
        for (const auto& [kind, bytes] : samples->unbounded) {
            everyForm.push_back({&kind, kind, &bytes, End::unknown});
            byKind[kind].push_back(everyForm.back());
        }
    }

    // No item begins in [from, to).
    static void expectNoItemIn(const std::vector<RecoverableFileItem>& items, std::size_t from, std::size_t to) {
        const auto inside = std::ranges::find_if(
            items, [&](const RecoverableFileItem& item) { return item.byteOffset > from && item.byteOffset < to; });
        EXPECT_EQ(inside, items.end()) << "an item starts " << (inside == items.end() ? 0 : inside->byteOffset - from)
                                       << " bytes in: " << (inside == items.end() ? "" : inside->displayName);
    }

    // The items that take in the byte at `offset`, for a failure's message.
    static std::string coveringItems(const std::vector<RecoverableFileItem>& items, std::size_t offset) {
        std::string found;
        for (const auto& item : items) {
            if (item.byteOffset <= offset && item.byteOffset + static_cast<std::uint64_t>(item.byteLength) > offset) {
                found += item.notes + " at " + std::to_string(offset - item.byteOffset) + " bytes; ";
            }
        }
        return found.empty() ? "no item" : found;
    }

    // Each of the forms cut where a cluster ends, with a file of every kind behind it.
    void expectCutFilesHideNothing(const std::vector<const Form*>& cutForms) {
        // One slot per cut form and kind of file behind it, whose forms take turns; the filler and the
        // gap (0 or 7 bytes) take turns so that every form and every kind meets each filler at each gap
        // on either side. And one slot per cut form with none behind it.
        struct Slot {
            std::size_t cutAt;
            std::size_t survives;
            std::size_t wholeAt;
            const Form* cut;
            const Form* next;
        };
        std::vector<Slot> slots[std::size(fillers)];
        std::size_t ends[std::size(fillers)] = {cluster, cluster, cluster};
        for (std::size_t c = 0; c < cutForms.size(); ++c) {
            const Form& cut = *cutForms[c];
            const std::size_t survives = survivingPart(cut.bytes->size());
            std::size_t k = 0;
            for (const auto& [kind, forms] : byKind) {
                const std::size_t turn = c + k++;
                const Form& next = forms[c % forms.size()];
                const std::size_t gap = turn / std::size(fillers) % 2 == 0 ? 0 : 7;
                std::size_t& at = ends[turn % std::size(fillers)];
                slots[turn % std::size(fillers)].push_back({at, survives, at + survives + gap, &cut, &next});
                at = nextCluster(at + survives + gap + next.bytes->size());
            }
            std::size_t& at = ends[c % std::size(fillers)];
            slots[c % std::size(fillers)].push_back({at, survives, 0, &cut, nullptr});
            at += survives + fillerBehind;
        }

        for (std::size_t f = 0; f < std::size(fillers); ++f) {
            carving::RawImage image(ends[f] + cluster, fillers[f]);
            for (const auto& slot : slots[f]) {
                image.place(slot.cutAt, Bytes(slot.cut->bytes->begin(),
                                              slot.cut->bytes->begin() + static_cast<std::ptrdiff_t>(slot.survives)));
                if (slot.next != nullptr) image.place(slot.wholeAt, *slot.next->bytes);
            }
            const auto items = scan(image);

            for (const auto& slot : slots[f]) {
                if (slot.next == nullptr) {
                    SCOPED_TRACE(slot.cut->name + " cut, in " + fillerName(fillers[f]) + " filler");
                    if (const auto* cutItem = itemAt(items, slot.cutAt)) {
                        EXPECT_NE(cutItem->integrity, RescueIntegrity::excellent) << cutItem->notes;
                    }
                    continue;
                }
                SCOPED_TRACE(slot.cut->name + " cut, then " + slot.next->name + ", " + fillerName(fillers[f]) +
                             " filler, gap " + std::to_string(slot.wholeAt - slot.cutAt - slot.survives));
                const auto* whole = itemAt(items, slot.wholeAt);
                if (whole == nullptr) {
                    ADD_FAILURE() << "the file behind the cut one is not listed; it lies in "
                                  << coveringItems(items, slot.wholeAt);
                    continue;
                }
                if (slot.next->whole()) {
                    EXPECT_EQ(whole->byteLength, std::ssize(*slot.next->bytes));
                    EXPECT_EQ(whole->sha256, digest(*slot.next->bytes));
                }
                if (const auto* cutItem = itemAt(items, slot.cutAt)) {
                    EXPECT_NE(cutItem->integrity, RescueIntegrity::excellent) << cutItem->notes;
                    const std::uint64_t cutEnd = cutItem->byteOffset + static_cast<std::uint64_t>(cutItem->byteLength);
                    if (cutEnd > slot.wholeAt) {
                        EXPECT_EQ(cutItem->integrity, RescueIntegrity::partial) << cutItem->notes;
                    }
                    // Its frames, previews and pages are inside it, never files of their own.
                    if (slot.cut->whole()) expectNoItemIn(items, slot.cutAt, slot.wholeAt);
                }
            }
        }
    }

    std::vector<Form> everyForm;
    std::map<std::string, std::vector<Form>> byKind;
};

// Raw photos whose sensor data are a lossless JPEG stream, which began before the cut.
bool sensorDataBeganBeforeTheCut(const Form& form) {
    return form.name.find(", dng, ") != std::string::npos || form.name.starts_with("cr2, ");
}

TEST_F(CarvedNextFileMatrix, ACutFileOfEveryKindHidesNoFileOfAnyKindBehindIt) {
    const auto& catalogue = pelorin::FileSignatureCatalog::allSignatures();
    ASSERT_EQ(byKind.size(), catalogue.size());
    for (const auto& spec : catalogue) ASSERT_TRUE(byKind.contains(spec.id)) << spec.id;
    std::vector<const Form*> cutForms;
    for (const auto& form : everyForm) {
        if (!sensorDataBeganBeforeTheCut(form)) cutForms.push_back(&form);
    }
    expectCutFilesHideNothing(cutForms);
}

TEST_F(CarvedNextFileMatrix, ACutRawPhotoWhoseSensorDataBeganBeforeTheCutHidesNoFileBehindIt) {
    std::vector<const Form*> cutForms;
    for (const auto& form : everyForm) {
        if (sensorDataBeganBeforeTheCut(form)) cutForms.push_back(&form);
    }
    expectCutFilesHideNothing(cutForms);
}

TEST_F(CarvedNextFileMatrix, AnIntactFileOfEveryKindIsWholeWithTheGradeItsEndEarns) {
    for (std::size_t f = 0; f < std::size(fillers); ++f) {
        struct Slot {
            std::size_t at;
            std::size_t nextAt;
            const Form* form;
            const Form* next;
        };
        std::vector<Slot> slots;
        std::size_t at = cluster;
        std::size_t k = f;
        for (std::size_t i = 0; i < everyForm.size(); ++i) {
            const Form& form = everyForm[i];
            if (samples->unbounded.contains(*form.kind)) continue;
            // Behind it another of its own kind, or of the next kind (an ISO media file: its pair),
            // right behind it or a few bytes on. Streams of the kinds whose files may be joined end to
            // end and stay one file (members, frames, chained streams) are followed by another kind.
            auto other = std::next(byKind.begin(), static_cast<std::ptrdiff_t>(k++ % byKind.size()));
            if (other->first == *form.kind && ++other == byKind.end()) other = byKind.begin();
            const auto pair =
                std::ranges::find(isoMediaPairs, *form.kind, &std::pair<std::string_view, std::string_view>::first);
            if (f == 1 && pair != std::end(isoMediaPairs)) other = byKind.find(std::string(pair->second));
            const bool joinable = std::ranges::find(joinableKinds, *form.kind) != std::end(joinableKinds);
            const auto& nextForms = f == 0 && !joinable ? byKind.at(*form.kind) : other->second;
            const Form& next = nextForms[(i + 1) % nextForms.size()];
            const std::size_t gap = f == 2 ? 7 : 0;
            slots.push_back({at, at + form.bytes->size() + gap, &form, &next});
            at = nextCluster(at + form.bytes->size() + gap + next.bytes->size());
        }
        carving::RawImage image(at + cluster, fillers[f]);
        for (const auto& slot : slots) image.place(slot.at, *slot.form->bytes).place(slot.nextAt, *slot.next->bytes);
        const auto items = scan(image);

        for (const auto& slot : slots) {
            SCOPED_TRACE(slot.form->name + ", then " + slot.next->name + ", " + fillerName(fillers[f]) + " filler");
            const auto* item = itemAt(items, slot.at);
            if (item == nullptr) {
                ADD_FAILURE() << "not listed";
                continue;
            }
            const std::size_t size = slot.form->bytes->size();
            if (slot.form->end == End::unknown) {
                // No end found: it runs up to the file behind it at most, and says its end is a guess.
                EXPECT_GE(item->byteLength, std::ssize(*slot.form->bytes));
                EXPECT_LE(item->byteOffset + static_cast<std::uint64_t>(item->byteLength), slot.nextAt);
                EXPECT_EQ(item->integrity, RescueIntegrity::partial) << item->notes;
                EXPECT_NE(item->notes.find("guessed"), std::string::npos) << item->notes;
            } else {
                EXPECT_EQ(item->byteLength, std::ssize(*slot.form->bytes));
                EXPECT_EQ(item->sha256, digest(*slot.form->bytes));
                // A box right where the media data's declared size ends them confirms it.
                const bool confirmed =
                    isISOMedia(*slot.form) && isISOMedia(*slot.next) && slot.nextAt == slot.at + size;
                if (slot.form->end == End::checked || confirmed) {
                    EXPECT_EQ(item->integrity, RescueIntegrity::excellent) << item->notes;
                } else {
                    EXPECT_EQ(item->integrity, RescueIntegrity::good) << item->notes;
                    const std::string words =
                        " \u2014 end taken from its declared size of " + std::to_string(size) + " bytes (";
                    EXPECT_NE(item->notes.find(words), std::string::npos) << item->notes;
                }
            }
            expectNoItemIn(items, slot.at, slot.nextAt);
            const auto* next = itemAt(items, slot.nextAt);
            if (next == nullptr) {
                ADD_FAILURE() << "the file behind it is not listed";
                continue;
            }
            if (slot.next->whole()) {
                EXPECT_EQ(next->byteLength, std::ssize(*slot.next->bytes));
                EXPECT_EQ(next->sha256, digest(*slot.next->bytes));
            }
        }
    }
}

}  // namespace
