#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "DrevonCore/Engine/OverlappedBlockReader.hpp"
#include "Support/TempDir.hpp"

namespace {

using drevon::OverlappedBlockReader;
constexpr std::size_t kBlock = 4096;
constexpr ssize_t kWhole = kBlock;

// The block's bytes when they are all one letter, or what it holds instead in a few words.
std::string letterOf(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return "empty";
    const bool same = std::all_of(bytes.begin(), bytes.end(), [&](std::uint8_t b) { return b == bytes.front(); });
    return same ? std::string(1, static_cast<char>(bytes.front())) : "mixed";
}

// A file of `blocks` blocks, each filled with its own letter, from `first` on.
host::UncachedFile letteredBlocks(const testsupport::TempDir& folder, const std::string& name, char first, int blocks) {
    std::string bytes;
    for (int i = 0; i < blocks; ++i) bytes.append(kBlock, static_cast<char>(first + i));
    testsupport::writeFile(folder / name, bytes);
    return host::UncachedFile::open(folder / name, host::UncachedFile::Access::read);
}

// The disk is never left idle while the caller checks a block: the next reads are already on their
// way. The first read is held until the second one arrives (a reader that reads only when asked
// never sends it), and the block the caller holds is not read into while it holds it.
TEST(OverlappedBlockReader, ReadsAheadInOrderAndLeavesTheHeldBlockAlone) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint64_t> started;
    int returned = 0;
    bool secondCameWhileFirstHeld = false;
    const OverlappedBlockReader::ReadCall read = [&](const host::UncachedFile& file, void* buffer, std::size_t count,
                                                     std::uint64_t offset) {
        std::unique_lock lock(mutex);
        started.push_back(offset);
        changed.notify_all();
        if (started.size() == 1) {
            // Generous, so only a reader that never sends the second read waits it out.
            secondCameWhileFirstHeld =
                changed.wait_for(lock, std::chrono::seconds(30), [&] { return started.size() > 1; });
        }
        lock.unlock();
        // The third block of the second file cannot be read.
        const ssize_t got = offset == 2 * kBlock && file.byteSize() == 3 * kBlock
                                ? -1
                                : OverlappedBlockReader::readBlock(file, buffer, count, offset);
        lock.lock();
        ++returned;
        changed.notify_all();
        return got;
    };
    testsupport::TempDir folder;
    OverlappedBlockReader reader(kBlock, 4096, 2, read);
    reader.readFile(letteredBlocks(folder, "first", 'a', 2), 2 * kBlock);
    // Asks one block more than the file holds: its read comes back empty.
    reader.readFile(letteredBlocks(folder, "second", 'p', 3), 4 * kBlock);

    const auto first = reader.next();
    {
        // Both readers get a read done while the caller holds the first block.
        std::unique_lock lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return returned >= 3; }));
    }
    EXPECT_TRUE(secondCameWhileFirstHeld);
    ASSERT_EQ(first.got, kWhole);
    EXPECT_EQ(letterOf(first.bytes), "a");

    struct Expected {
        ssize_t got;
        std::string letter;
    };
    for (const auto& [got, letter] : {Expected{kWhole, "b"}, Expected{kWhole, "p"}, Expected{kWhole, "q"},
                                      Expected{-1, "empty"}, Expected{0, "empty"}}) {
        const auto block = reader.next();
        EXPECT_EQ(block.got, got);
        EXPECT_EQ(letterOf(block.bytes), letter);
    }
    const std::lock_guard lock(mutex);
    EXPECT_EQ(started.size(), 6u);
}

// A run given up leaves reads queued that nobody takes: the reader drops them and ends.
TEST(OverlappedBlockReader, EndsWithReadsNeverTaken) {
    testsupport::TempDir folder;
    OverlappedBlockReader reader(kBlock, 4096, 2);
    reader.readFile(letteredBlocks(folder, "file", 'a', 8), 8 * kBlock);
    EXPECT_EQ(reader.next().got, kWhole);
}

// A file abandoned half way (a failed read, a stop) leaves no block behind for the next file, and its reads stop
// within what the buffers allow: the caller's block and the one read into beside it.
TEST(OverlappedBlockReader, DroppedFileGivesWayToTheNext) {
    std::mutex mutex;
    std::vector<std::uint64_t> firstFileReads;
    const OverlappedBlockReader::ReadCall read = [&](const host::UncachedFile& file, void* buffer, std::size_t count,
                                                     std::uint64_t offset) {
        if (file.byteSize() == 8 * kBlock) {
            const std::lock_guard lock(mutex);
            firstFileReads.push_back(offset);
        }
        return OverlappedBlockReader::readBlock(file, buffer, count, offset);
    };
    testsupport::TempDir folder;
    OverlappedBlockReader reader(kBlock, 4096, 1, read);
    reader.readFile(letteredBlocks(folder, "first", 'a', 8), 8 * kBlock);
    EXPECT_EQ(letterOf(reader.next().bytes), "a");
    EXPECT_EQ(letterOf(reader.next().bytes), "b");
    reader.dropQueued();
    reader.readFile(letteredBlocks(folder, "second", 'p', 2), 2 * kBlock);
    EXPECT_EQ(letterOf(reader.next().bytes), "p");
    EXPECT_EQ(letterOf(reader.next().bytes), "q");
    const std::lock_guard lock(mutex);
    EXPECT_LE(firstFileReads.size(), 3u);
}

}  // namespace
