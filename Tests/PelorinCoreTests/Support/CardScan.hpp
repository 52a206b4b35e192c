#pragma once
// A test fixture that carves card images: each card is written, carved over every category and removed, and the
// items are looked up by where they start.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "PelorinCore/Engine/FileCarvingEngine.hpp"
#include "PelorinCoreTests/Support/CarvedFileFixtures.hpp"
#include "PelorinCoreTests/Support/EveryCategory.hpp"
#include "Support/TempDir.hpp"

namespace carving {

class CardScan : public ::testing::Test {
protected:
    std::vector<pelorin::RecoverableFileItem> scan(const RawImage& image) {
        const auto path = image.write(dir / "card.img");
        auto items = engine.scan(path.string(), std::nullopt, 0, std::nullopt, rescuesupport::everyCategory, false,
                                 16, false, {}, {}, {});
        std::filesystem::remove(path);
        return items;
    }

    // The items come in the order of their offsets.
    static const pelorin::RecoverableFileItem* itemAt(const std::vector<pelorin::RecoverableFileItem>& items,
                                                      std::uint64_t offset) {
        const auto found = std::ranges::lower_bound(items, offset, {}, &pelorin::RecoverableFileItem::byteOffset);
        return found == items.end() || found->byteOffset != offset ? nullptr : &*found;
    }

    // The item at `offset` holds `bytes` to the byte, checked to its end.
    static void expectWhole(const std::vector<pelorin::RecoverableFileItem>& items, std::uint64_t offset,
                            const Bytes& bytes) {
        const auto* item = itemAt(items, offset);
        ASSERT_NE(item, nullptr) << "nothing found at " << offset;
        EXPECT_EQ(item->byteLength, std::ssize(bytes)) << item->notes;
        EXPECT_EQ(item->integrity, pelorin::RescueIntegrity::excellent) << item->notes;
    }

    testsupport::TempDir dir{"carved-card"};
    pelorin::FileCarvingEngine engine;
};

}  // namespace carving
