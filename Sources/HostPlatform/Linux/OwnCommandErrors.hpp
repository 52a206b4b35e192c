#pragma once
// The kernel counts every SCSI command that completes with a status other than GOOD in the disk's
// error counter (device/ioerr_cnt), and an ATA PASS-THROUGH that asks for the drive's registers
// (CK_COND, as S.M.A.R.T. RETURN STATUS does) always completes with CHECK CONDITION, the registers
// travelling in the sense data. So every status query the system sends, itself or through smartctl,
// would show as a hardware error of a healthy disk. This ledger books, per disk and boot, how far
// the counter moved while the system's own commands ran, so that only the other errors are reported.
//
// The book is a small file in the user's runtime folder, shared by every Drevon program; each
// booking holds its lock while the commands run, so commands of two programs never count twice.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/JsonFwd.hpp"

namespace host {

// What the system's own commands added to one disk's counter.
struct OwnCommandErrorEntry {
    std::uint64_t own = 0;      // counts the system's commands caused
    std::uint64_t counter = 0;  // the counter after the last of them; a lower one means the disk was attached anew
};

struct OwnCommandErrorBook {
    std::string bootID;  // entries of another boot are void
    std::map<std::string, OwnCommandErrorEntry> disks;
};

void toJson(Json& out, const OwnCommandErrorEntry& value);
void fromJson(const Json& in, OwnCommandErrorEntry& value);
void toJson(Json& out, const OwnCommandErrorBook& value);
void fromJson(const Json& in, OwnCommandErrorBook& value);

class OwnCommandErrorLedger {
public:
    // `file`: the book (the default one when empty).
    explicit OwnCommandErrorLedger(LinuxRoot root = {}, std::filesystem::path file = {});

    // own-command-errors.json in the user's runtime folder. Throws std::system_error when the
    // runtime folder cannot be used.
    static std::filesystem::path defaultFile();

    // Runs `commands`, which the system sends to the disk `kernelName` ("sda"), and books the growth
    // of the disk's error counter meanwhile as its own. Without a counter, or without a usable
    // runtime folder, the commands simply run.
    void book(std::string_view kernelName, const std::function<void()>& commands) const;

    // The disk's error counter less what the system's own commands added; nothing when the disk
    // keeps no counter.
    std::optional<std::uint64_t> foreignErrors(std::string_view kernelName) const;

private:
    std::string diskKey(std::string_view kernelName) const;
    std::string bootID() const;
    std::filesystem::path file() const;
    // The stored book, or an empty one of this boot; nothing when the file cannot be decoded.
    std::optional<OwnCommandErrorBook> readBook(const std::filesystem::path& file) const;

    LinuxRoot root_;
    std::filesystem::path file_;
};

// The SCSI error counter of the disk (device/ioerr_cnt, written "0x1f"); nothing for disks of
// other drivers.
std::optional<std::uint64_t> readIoErrorCounter(const LinuxRoot& root, std::string_view kernelName);

}  // namespace host
