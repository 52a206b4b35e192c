#pragma once
// The data folder that the studio and `drevon` share, and the file discipline of the stores kept in it.
//
// Every operation works on the file itself, never on a copy kept in memory, so each one sees what the other
// program wrote before it. Reading never fails: a missing file, or one that cannot be read or decoded, gives the
// store's empty value. A change is first worked out on what the file holds; only when it has to be written does
// the store take the lock file beside it ("<name>.lock"), read the file again and redo the change on that, so two
// programs changing one store at once keep both changes, and a store that is only read creates no folder.
// A file that exists but cannot be decoded is kept as "<name>.corrupt-<UTC time>" before anything replaces it,
// with a warning in the application log and a word to the damaged-store observer; so is anything at the file's name
// that is not a regular file (a link, a FIFO, a folder), which is never followed or waited on. A change that does not
// reach the file is reported to the caller.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "HostPlatform/FileLock.hpp"

namespace vyra {
class VyraAppLogger;
}

namespace drevon {

// "Brantovel/Drevon" in the user's Application Support folder; not created until a store first writes to it. On a
// simulated machine, "Simulated machines/<machine folder name>" in it, apart from the real drives' data.
std::filesystem::path driveDataFolder();

// Hears of every store file that could not be read and was kept aside: the store's file and where the damaged
// copy now lies. The command-line tool tells its user; nothing is told when none is set.
using DamagedStoreObserver =
    std::function<void(const std::filesystem::path& storeFile, const std::filesystem::path& keptAs)>;
void observeDamagedStores(DamagedStoreObserver observer);

// What a changing operation computed, and whether it reached the file.
template <class T>
struct [[nodiscard]] StoreResult {
    T value;
    // Why the file could not be brought up to date (it then holds what it held before); absent when it was, or
    // when nothing had to be written.
    std::optional<std::string> writeError;
};

// What a change made of the loaded value: the result for the caller and whether the value must be written.
template <class T>
struct StoreChange {
    T result;
    bool mustSave = false;
};

// The steps of a store file that do not depend on what it holds.
class StoreFileAccess {
public:
    // The file lies in `directoryURL` when one is given, else in the data folder. Touches no file.
    StoreFileAccess(const std::optional<std::filesystem::path>& directoryURL, const std::string& fileName,
                    std::shared_ptr<vyra::VyraAppLogger> logger);

    const std::filesystem::path& url() const { return url_; }

    // The file's text, or absent when there is none; throws when it exists but cannot be read or is not a regular
    // file.
    std::optional<std::string> readText() const;
    // Held by other programs' writers too; creates the folder. Throws std::system_error.
    host::FileLock lockForWriting() const;
    // Keeps a file that could not be decoded out of the way of the next write, and says so in the log.
    void keepAside() const;
    // Writes `text` atomically, or deletes the file when there is no text. Throws on failure.
    void replace(const std::optional<std::string>& text) const;
    // Deletes the file under the lock; a missing file is no error. Returns the error when it stays.
    std::optional<std::string> remove() const;

private:
    std::filesystem::path url_;
    std::shared_ptr<vyra::VyraAppLogger> logger_;
};

// One JSON file of a store, holding a `Value` whose default is the store's empty value.
template <class Value>
class DriveStoreFile {
public:
    // Throws on anything it cannot read.
    using Decode = Value (*)(const std::string& text);
    // The text to write, or none to delete the file; throws when the value has no JSON form.
    using Encode = std::optional<std::string> (*)(const Value& value);

    DriveStoreFile(const std::optional<std::filesystem::path>& directoryURL, const std::string& fileName, Decode decode,
                   Encode encode, std::shared_ptr<vyra::VyraAppLogger> logger)
        : access_(directoryURL, fileName, std::move(logger)), decode_(decode), encode_(encode) {}

    const std::filesystem::path& url() const { return access_.url(); }

    // A damaged file is kept aside as soon as it is met, so the user hears of it when reading, not at a later save.
    Value load() const {
        auto loaded = read();
        if (loaded.damaged) keepAsideIfStillDamaged();
        return std::move(loaded.value);
    }

    // `change(value)` edits the loaded value and returns a StoreChange. It may run twice (once on the file as it
    // was, once more under the lock when it has to be written), so it must depend on nothing but its argument.
    template <class Change>
    auto update(Change&& change) const -> StoreResult<decltype(change(std::declval<Value&>()).result)> {
        auto first = read();
        auto outcome = change(first.value);
        if (!outcome.mustSave) return {std::move(outcome.result), std::nullopt};
        try {
            const auto lock = access_.lockForWriting();
            auto current = read();
            outcome = change(current.value);
            if (outcome.mustSave) {
                if (current.damaged) access_.keepAside();
                access_.replace(encode_(current.value));
            }
        } catch (const std::exception& error) {
            return {std::move(outcome.result), error.what()};
        }
        return {std::move(outcome.result), std::nullopt};
    }

    std::optional<std::string> remove() const { return access_.remove(); }

private:
    struct Loaded {
        Value value{};
        bool damaged = false;  // there is a file, but it does not read as a Value
    };

    Loaded read() const {
        try {
            const auto text = access_.readText();
            if (!text) return {};
            return {decode_(*text), false};
        } catch (const std::exception&) {
            return {Value{}, true};
        }
    }

    // Under the lock, as a writer would: another program may have mended the file meanwhile. Nothing is kept aside
    // when the lock cannot be had; the next write will.
    void keepAsideIfStillDamaged() const {
        try {
            const auto lock = access_.lockForWriting();
            if (read().damaged) access_.keepAside();
        } catch (const std::exception&) {
        }
    }

    StoreFileAccess access_;
    Decode decode_;
    Encode encode_;
};

}  // namespace drevon
