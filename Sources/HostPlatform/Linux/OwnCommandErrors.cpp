/*
 * Separates the disk errors caused by the program's own commands from all others. book reads the
 * kernel's counter before and after running the commands and adds the difference to a JSON file,
 * keyed by disk attachment and void after a reboot; foreignErrors later subtracts that sum from
 * the current counter. Trouble with the file never stops the commands: the errors then count as
 * the disk's.
 */
#include "HostPlatform/Linux/OwnCommandErrors.hpp"

#include <charconv>
#include <system_error>

#include "HostPlatform/FileLock.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Linux/SysfsFile.hpp"
#include "HostPlatform/Paths.hpp"
#include "HostPlatform/SaturatingMath.hpp"

namespace host {

// The keys are the format of the stored file, so writer and reader must use the same ones.
void toJson(Json& out, const OwnCommandErrorEntry& value) {
    JsonObjectWriter{out}("own", value.own)("counter", value.counter);
}

void fromJson(const Json& in, OwnCommandErrorEntry& value) {
    JsonObjectReader{in}("own", value.own)("counter", value.counter);
}

void toJson(Json& out, const OwnCommandErrorBook& value) {
    JsonObjectWriter{out}("bootID", value.bootID)("disks", value.disks);
}

void fromJson(const Json& in, OwnCommandErrorBook& value) {
    JsonObjectReader{in}("bootID", value.bootID)("disks", value.disks);
}

std::optional<std::uint64_t> readIoErrorCounter(const LinuxRoot& root, std::string_view kernelName) {
    const auto text = readAttribute(root / "sys/block" / kernelName / "device/ioerr_cnt");
    if (!text || !text->starts_with("0x") || text->size() < 3) return std::nullopt;
    // from_chars takes no "0x" in base 16, so parsing starts after it: "0x1f" gives 31. Trailing
    // characters or an overflow give nothing.
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text->data() + 2, text->data() + text->size(), value, 16);
    if (error != std::errc{} || end != text->data() + text->size()) return std::nullopt;
    return value;
}

OwnCommandErrorLedger::OwnCommandErrorLedger(LinuxRoot root, std::filesystem::path file)
    : root_(std::move(root)), file_(std::move(file)) {}

std::filesystem::path OwnCommandErrorLedger::defaultFile() {
    return paths::runtimeDir() / "drevon" / "own-command-errors.json";
}

// The counter restarts when a disk is attached anew, and a new attachment gets a new sequence
// number (or, on kernels without one, at least keeps its device number only while it stays).
std::string OwnCommandErrorLedger::diskKey(std::string_view kernelName) const {
    const auto folder = root_ / "sys/block" / kernelName;
    // The different marks keep a sequence number from being mistaken for a device number: "sda#12"
    // against "sda@8:0".
    if (const auto sequence = readAttribute(folder / "diskseq")) return std::string(kernelName) + "#" + *sequence;
    return std::string(kernelName) + "@" + readAttribute(folder / "dev").value_or("");
}

std::string OwnCommandErrorLedger::bootID() const {
    return readAttribute(root_ / "proc/sys/kernel/random/boot_id").value_or("");
}

std::filesystem::path OwnCommandErrorLedger::file() const { return file_.empty() ? defaultFile() : file_; }

std::optional<OwnCommandErrorBook> OwnCommandErrorLedger::readBook(const std::filesystem::path& file) const {
    const auto text = readFileIfExists(file);
    // A missing file or one from another boot is an ordinary fresh start, while undecodable text
    // gives nothing, which lets book() move that file aside before writing a new one.
    if (!text) return OwnCommandErrorBook{bootID(), {}};
    try {
        auto book = decodeJson<OwnCommandErrorBook>(*text);
        if (book.bootID != bootID()) return OwnCommandErrorBook{bootID(), {}};
        return book;
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

void OwnCommandErrorLedger::book(std::string_view kernelName, const std::function<void()>& commands) const {
    std::filesystem::path bookFile;
    std::optional<FileLock> lock;
    try {
        // A disk without a counter has nothing to book, so its commands run without touching the
        // runtime folder or waiting for the lock.
        if (readIoErrorCounter(root_, kernelName)) {
            bookFile = file();
            std::filesystem::create_directories(bookFile.parent_path().parent_path());
            paths::ensurePrivateFolder(bookFile.parent_path());
            lock.emplace(bookFile.string() + ".lock");
        }
    } catch (const std::system_error&) {
        // Without a place for the book the commands still run; their errors are simply not told apart.
    }
    if (!lock) {
        // The commands run outside both try blocks, so an exception of theirs reaches the caller
        // and is not taken for trouble with the book.
        commands();
        return;
    }
    // Read again under the lock: the first reading may predate another program's commands, whose
    // errors would otherwise be booked twice.
    const auto before = readIoErrorCounter(root_, kernelName);
    commands();
    const auto after = readIoErrorCounter(root_, kernelName);
    // An unchanged counter leaves nothing to add, and a lower one has restarted, so no difference
    // can be trusted.
    if (!before || !after || *after <= *before) return;

    try {
        auto stored = readBook(bookFile);
        if (!stored) {
            moveAside(bookFile);
            stored = OwnCommandErrorBook{bootID(), {}};
        }
        auto& entry = stored->disks[diskKey(kernelName)];
        // With own 5 and counter 9 stored, a reading of 2 before the commands shows a restart: the
        // entry is cleared, and a reading of 4 afterwards stores own 2 and counter 4.
        if (*before < entry.counter) entry = {};  // attached anew since the last booking
        entry.own = saturatingAdd(entry.own, *after - *before);
        entry.counter = *after;
        writeFileAtomically(bookFile, encodeJson(*stored));
    } catch (const std::system_error&) {
        // A book that cannot be kept leaves these errors counted as the disk's.
    }
}

std::optional<std::uint64_t> OwnCommandErrorLedger::foreignErrors(std::string_view kernelName) const {
    const auto counter = readIoErrorCounter(root_, kernelName);
    if (!counter) return std::nullopt;
    std::optional<OwnCommandErrorBook> stored;
    try {
        stored = readBook(file());
    } catch (const std::system_error&) {
        // No readable book: every error counts.
    }
    if (!stored) return counter;
    const auto entry = stored->disks.find(diskKey(kernelName));
    // A counter below the booked one has restarted, so the booked errors are no longer part of it
    // and nothing may be subtracted.
    if (entry == stored->disks.end() || *counter < entry->second.counter) return counter;
    // For example, a counter of 12 with 5 booked as own leaves 7.
    return saturatingSubtract(*counter, entry->second.own);
}

}  // namespace host
