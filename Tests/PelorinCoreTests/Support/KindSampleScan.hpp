#pragma once
// A test fixture that carves cards built from the sample file of every kind the carver knows: the samples are made
// once per suite, each card is written, carved and removed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "PelorinCore/Engine/FileCarvingEngine.hpp"
#include "PelorinCoreTests/Support/CarvedKindSamples.hpp"
#include "PelorinCoreTests/Support/EveryCategory.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Utilities/VyraSha256Stream.hpp"

namespace carving {

inline std::string digest(const Bytes& bytes) {
    vyra::VyraSha256Stream stream;
    stream.update(bytes.data(), bytes.size());
    return stream.hexDigest();
}

inline std::string fillerName(Filler filler) {
    return filler == Filler::zero ? "zero" : filler == Filler::random ? "random" : "text";
}

class KindSampleScan : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::TempDir scratch{"carved-kinds"};
        samples = new KindSamples(kindSamples(scratch.path()));
    }
    static void TearDownTestSuite() {
        delete samples;
        samples = nullptr;
    }

    std::vector<pelorin::RecoverableFileItem> scan(const RawImage& image) {
        const auto path = image.write(dir / "card.img");
        auto items = engine.scan(path.string(), std::nullopt, 0, std::nullopt, rescuesupport::everyCategory, false,
                                 16, false, {}, {}, {});
        std::filesystem::remove(path);
        return items;
    }

    static const pelorin::RecoverableFileItem* itemAt(const std::vector<pelorin::RecoverableFileItem>& items,
                                                      std::size_t offset) {
        const auto found = std::ranges::lower_bound(items, offset, {}, &pelorin::RecoverableFileItem::byteOffset);
        return found == items.end() || found->byteOffset != offset ? nullptr : &*found;
    }

    // Every kind of the catalogue in its plainest form, whole where the carver should find it to the byte.
    static std::map<std::string, const Bytes*> everyKind() {
        std::map<std::string, const Bytes*> kinds;
        for (const auto& [id, forms] : samples->whole) kinds.emplace(id, &forms.front().bytes);
        for (const auto& [id, bytes] : samples->unbounded) kinds.emplace(id, &bytes);
        return kinds;
    }

    static inline KindSamples* samples = nullptr;
    testsupport::TempDir dir{"carved-card"};
    pelorin::FileCarvingEngine engine;
};

}  // namespace carving
