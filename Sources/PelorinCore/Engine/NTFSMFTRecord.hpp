#pragma once
// One master file table record as the deleted-entry scanner reads it: its flags, the name it
// keeps and where its unnamed data lies on the source.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "PelorinCore/Models/FileByteExtent.hpp"

namespace pelorin::NTFSDeletedEntryScanner {

struct ParsedMFTFileName {
    std::string name;
    std::uint64_t parentRecordIndex = 0;  // the low 48 bits of the parent reference
    std::uint8_t nameSpace = 0;           // 0 POSIX, 1 Win32, 2 DOS, 3 Win32 and DOS
    std::optional<std::chrono::system_clock::time_point> modifiedAt;
};

struct ParsedMFTData {
    bool isResident = false;
    std::uint64_t dataOffsetInSource = 0;  // absolute; the first non-sparse extent's offset
    std::int64_t byteLength = 0;
    std::vector<FileByteExtent> extents;
    // Resident bytes are read where they lie in the record, and the update sequence replaced the
    // last two bytes of each sector there: data that covers them does not read back whole.
    bool coversUpdateSequence = false;
};

struct ParsedMFTRecord {
    bool inUse = false;
    bool isDirectory = false;
    std::optional<ParsedMFTFileName> fileName;
    std::optional<ParsedMFTData> data;
};

// Where the record lies and what the volume looks like around it.
struct MFTRecordPlacement {
    std::uint64_t recordOffset;  // absolute, on the source
    std::int64_t bytesPerSector;
    std::int64_t clusterSize;
    std::uint64_t volumeOffset;
    std::uint64_t totalSize;
};

// Reads one record that carries the "FILE" signature, the update sequence applied to this copy
// (`record`); nothing when its attributes cannot be found.
std::optional<ParsedMFTRecord> parseMFTRecord(std::span<std::uint8_t> record, const MFTRecordPlacement& placement);

}  // namespace pelorin::NTFSDeletedEntryScanner
