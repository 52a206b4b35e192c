#pragma once
// What the tests of the deleted-entry scanners and the lost partition hunter share: payloads and
// their digests, the paths of found items, the checks of a found item, the scanners' fixture, and
// the formatting tools that make real images.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PelorinCore/Engine/DeletedEntryScan.hpp"
#include "PelorinCore/Engine/SimulatedRawMedium.hpp"
#include "PelorinCore/Models/RecoverableFileItem.hpp"
#include "Support/TempDir.hpp"

namespace scansupport {

std::string digestOf(std::string_view bytes);
std::span<const std::uint8_t> bytesOf(std::string_view text);
// Printable bytes that differ from their neighbours, so a shifted or truncated read shows.
std::string patternText(std::size_t length, char seed);
// A disk image's bytes, read whole.
std::vector<std::uint8_t> readImage(const std::filesystem::path& path);
// Writes the bytes as the image at `path`.
void writeImage(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The relative path of each item, in order.
std::vector<std::string> paths(const std::vector<pelorin::RecoverableFileItem>& items);

// The fields of a found item that every scanner fills from what it read.
struct FoundItem {
    std::string displayName;
    std::string relativeOriginalPath;
    std::string fileExtension;
    std::uint64_t byteOffset = 0;
    std::int64_t byteLength = 0;
    std::optional<std::vector<pelorin::FileByteExtent>> extents;
    pelorin::RescueIntegrity integrity = pelorin::RescueIntegrity::excellent;
    std::string sha256;
    std::optional<std::chrono::system_clock::time_point> modifiedAt;
    std::string notes;
};

// Expects each of those fields of `item` to be as given.
void expectFoundItem(const pelorin::RecoverableFileItem& item, const FoundItem& expected);

using Items = std::vector<pelorin::RecoverableFileItem>;
using Scanner = Items (*)(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                          std::optional<std::uint64_t> partitionOffset, std::int64_t limit,
                          const pelorin::DeletedEntryScan::ShouldCancel& shouldCancel,
                          const pelorin::DeletedEntryScan::OnItemFound& onItemFound);

inline const pelorin::DeletedEntryScan::ShouldCancel neverCancel = [] { return false; };

// A scanner's tests: images written to a fresh folder, read through the simulated raw medium.
class DeletedEntryScanTest : public ::testing::Test {
protected:
    DeletedEntryScanTest(Scanner scanner, const std::string& folderPrefix) : dir(folderPrefix), scanner_(scanner) {}

    std::string write(const std::vector<std::uint8_t>& image, const std::string& name = "volume.img");
    // Scans and checks that the callback saw exactly the items returned, in order.
    Items scan(const std::string& path, std::int64_t limit = 1000,
               const pelorin::DeletedEntryScan::ShouldCancel& cancel = neverCancel,
               std::optional<std::uint64_t> partitionOffset = std::nullopt);
    Items scan(const std::vector<std::uint8_t>& image, std::int64_t limit = 1000) {
        return scan(write(image), limit);
    }

    testsupport::TempDir dir;
    pelorin::SimulatedRawMedium medium;
    pelorin::ScopedRawReadSeam seam{medium};

private:
    Scanner scanner_;
};

// Runs a tool from the system's packages and expects it to succeed; use inside ASSERT_NO_FATAL_FAILURE.
void runTool(const std::string& name, const std::vector<std::string>& arguments);

}  // namespace scansupport
