#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PelorinCore/Engine/CarvedItemChecks.hpp"
#include "Support/PreviewSamples.hpp"
#include "VyraKit/Utilities/VyraSha256Stream.hpp"

namespace {

using pelorin::CarvedItemChecks;
using Bytes = std::vector<std::uint8_t>;

std::string digestOf(const Bytes& bytes, std::size_t count) {
    vyra::VyraSha256Stream digest;
    digest.update(bytes.data(), count);
    return digest.hexDigest();
}

// A job over `bytes`, of which the source delivered `delivered`; the buffer is larger than the item,
// as a buffer kept from an earlier item is.
CarvedItemChecks::Ticket job(const Bytes& bytes, std::int64_t delivered, std::int64_t digestLength, bool photo) {
    auto made = std::make_shared<CarvedItemChecks::Job>();
    std::uint8_t* into = made->bytes.holding(bytes.size() + 4096);
    std::ranges::copy(bytes, into);
    std::fill_n(into + bytes.size(), 4096, 0xAB);
    made->wanted = std::ssize(bytes);
    made->delivered = delivered;
    made->digestLength = digestLength;
    made->checkPicture = photo;
    return made;
}

TEST(CarvedItemChecks, EveryJobIsDoneWithAnyNumberOfWorkers) {
    const Bytes photo = previewsamples::jpegImage(64, 48);
    // The last bytes of its scan lost.
    Bytes broken(photo.begin(), photo.end() - 22);
    broken.insert(broken.end(), {0xFF, 0xD9});
    const Bytes document(10'000, 0x25);

    // No worker at all: the thread that waits runs each job itself.
    for (const unsigned workers : {0u, 2u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        CarvedItemChecks checks(workers);
        const auto whole = job(photo, std::ssize(photo), 100, true);
        const auto damaged = job(broken, std::ssize(broken), 100, true);
        const auto short_ = job(photo, std::ssize(photo) - 1, 4096, true);
        const auto other = job(document, 6'000, 8'000, false);
        for (const auto& each : {whole, damaged, short_, other}) checks.start(each);
        for (const auto& each : {whole, damaged, short_, other}) checks.finish(each);

        EXPECT_TRUE(whole->holdsTogether);
        EXPECT_EQ(whole->sha256, digestOf(photo, 100));
        EXPECT_FALSE(damaged->holdsTogether);
        // A photo of which a byte did not arrive is not vouched for; its digest covers what did.
        EXPECT_FALSE(short_->holdsTogether);
        EXPECT_EQ(short_->sha256, digestOf(photo, photo.size() - 1));
        EXPECT_FALSE(other->holdsTogether);
        EXPECT_EQ(other->sha256, digestOf(document, 6'000));
    }
}

}  // namespace
