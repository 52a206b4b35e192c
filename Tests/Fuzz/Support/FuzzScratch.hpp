#pragma once
// Where fuzz targets put the bytes they are given when the code under test reads files or descriptors.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace fuzz {

// One private folder per process, removed at exit; HOME and the XDG folders point inside it, so nothing the
// code under test writes by default reaches the user's own files.
const std::filesystem::path& scratchFolder();

// Replaces `relative` (below the scratch folder) with `bytes`, creating its folders; returns the full path.
std::filesystem::path writeScratchFile(const std::filesystem::path& relative, std::span<const std::uint8_t> bytes);

// Empties the scratch folder's `relative` sub-folder, so one input never sees files left by another.
void clearScratch(const std::filesystem::path& relative);

// The bytes as an in-memory file, for readers that take a descriptor.
class MemoryImage {
public:
    explicit MemoryImage(std::span<const std::uint8_t> bytes);
    ~MemoryImage();
    MemoryImage(const MemoryImage&) = delete;
    MemoryImage& operator=(const MemoryImage&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Takes leading bytes of a fuzz input as choices, leaving the rest as the payload.
class InputSplitter {
public:
    InputSplitter(const std::uint8_t* data, std::size_t size) : rest_(data, size) {}
    std::uint8_t byte();
    std::span<const std::uint8_t> take(std::size_t count);
    std::span<const std::uint8_t> rest() const { return rest_; }
    std::string_view restAsText() const {
        return {reinterpret_cast<const char*>(rest_.data()), rest_.size()};
    }

private:
    std::span<const std::uint8_t> rest_;
};

}  // namespace fuzz
