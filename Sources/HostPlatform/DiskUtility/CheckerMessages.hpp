#pragma once
// What a checker's own lines say, each checker read in its own words: the problems it found (each as the
// sentence it printed, without the question its read-only mode answered "no"), and whether it failed to read
// the medium. File names a checker prints inside its findings are never taken for its own words: a file named
// "Input/output error" is no read failure.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Bytes of a device, from `offset` on.
struct DeviceByteRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool operator==(const DeviceByteRange&) const = default;
};

// The folders and files of a volume, its root folder counted.
struct FolderCount {
    std::uint64_t folders = 0;
    std::uint64_t files = 0;
    bool operator==(const FolderCount&) const = default;
};

// One problem and the lines of the checker's output that state it.
struct CheckerProblem {
    std::string text;
    std::size_t firstLine = 0;
    std::size_t lastLine = 0;
};

// e2fsck: every problem is a question answered "no" ("Inode 12 ref count is 5, should be 1.  Fix? no", or the
// question alone on the line after the problem).
std::vector<CheckerProblem> e2fsckFindings(const std::vector<std::string_view>& lines);
// fsck.exfat: its questions, answered "n" ("… Fix (y/N)? n"), and its "ERROR:" lines.
std::vector<CheckerProblem> exfatFindings(const std::vector<std::string_view>& lines);
// fsck.fat asks nothing in its read-only mode: every unindented line between its version and its closing words
// is a problem, a file's path joined with the problem of that file on the line below it.
std::vector<CheckerProblem> fatFindings(const std::vector<std::string_view>& lines);

// e2fsck's messages about a read the medium refused: "Error reading block 1291 (Input/output error) while …",
// "Error while scanning inodes (8): Input/output error", "e2fsck: Attempt to read block from filesystem
// resulted in short read while trying to open …".
bool isE2fsckReadFailure(std::string_view line);
// fsck.fat's: "Got 30720 bytes instead of 32690 at 34816", "Read 512 bytes at 34816:Input/output error".
bool isFatReadFailure(std::string_view line);
// fsck.exfat's: "failed to read bitmap", "sector(12) read failed", "… failed to check dentries: Input/output
// error"; never one of its "ERROR: <path>: …" findings.
bool isExfatReadFailure(std::string_view line);

// e2fsck's words when it will not open a volume whose superblock it finds invalid and has no backup of to take
// over: "e2fsck: Superblock invalid, trying backup blocks...", "ext2fs_open2: Superblock checksum does not match
// superblock".
bool isE2fsckInvalidSuperblock(std::string_view line);

// The bytes a checker's read-failure line names, so the tool can read them again itself: fsck.fat names them
// ("Read 512 bytes at 34816:…"); e2fsck names a block and fsck.exfat a sector of a size only the file system knows,
// so each possible size gives one range ("failed to read boot sector" names its first sector). None when the line
// names no place ("failed to read bitmap").
std::vector<DeviceByteRange> e2fsckReadRanges(std::string_view line);
std::vector<DeviceByteRange> fatReadRanges(std::string_view line);
std::vector<DeviceByteRange> exfatReadRanges(std::string_view line);

// fsck.exfat's count of what it checked, in its closing line ("/dev/loop4: clean. directories 3, files 66"); none
// in any other line.
std::optional<FolderCount> exfatCountIn(std::string_view line);
// fsck.fat's, in its closing line ("/dev/loop4: 45 files, 44/8167 clusters"): every entry below the root, folders
// and the volume's label among them, which it states as files alone (no folders); none in any other line.
std::optional<FolderCount> fatCountIn(std::string_view line);

}  // namespace host
