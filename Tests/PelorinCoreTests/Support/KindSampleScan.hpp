#pragma once
// A test fixture that carves cards built from the sample file of every kind the carver knows: the samples are made
// once per suite, each card is written, carved and removed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "PelorinCoreTests/Support/CarvedKindSamples.hpp"
#include "PelorinCoreTests/Support/CardScan.hpp"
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

class KindSampleScan : public CardScan {
protected:
    static void SetUpTestSuite() {
        testsupport::TempDir scratch{"carved-kinds"};
        samples = new KindSamples(kindSamples(scratch.path()));
    }
    static void TearDownTestSuite() {
        delete samples;
        samples = nullptr;
    }

    // Every kind of the catalogue in its plainest form, whole where the carver should find it to the byte.
    static std::map<std::string, const Bytes*> everyKind() {
        std::map<std::string, const Bytes*> kinds;
        for (const auto& [id, forms] : samples->whole) kinds.emplace(id, &forms.front().bytes);
        for (const auto& [id, bytes] : samples->unbounded) kinds.emplace(id, &bytes);
        return kinds;
    }

    static inline KindSamples* samples = nullptr;
};

}  // namespace carving
