/*
 * Each file handed out by createFile refers back to its storage, so transfers of several files
 * land in one list and share one script. A transfer is logged, offered to the script, and passed
 * to the real file only if the script gives no result; with no real file the full count is
 * reported as moved. The storage must outlive its files, which hold a plain reference to it.
 */
#pragma once
// Benchmark storage for tests: the host's uncached files (or no file at all, for samples too large
// to write), with every transfer recorded and a script that may fail or replace any of them.

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "FerrowCore/Engine/DiskBenchmarkStorage.hpp"

namespace ferrowtest {

struct Transfer {
    bool write = false;
    std::size_t count = 0;
    std::uint64_t offset = 0;
    // Only an exact 1 MiB transfer counts as sequential; a shorter last piece would be counted
    // with the others.
    bool sequential() const { return count == 1'048'576; }
};

class ScriptedBenchmarkStorage final : public ferrow::DiskBenchmarkStorage {
public:
    enum class Backing { disk, none };
    explicit ScriptedBenchmarkStorage(Backing backing) : backing_(backing) {}

    // Two levels of optional give three cases: unset asks the host, set but empty says the
    // capacity is unknown, and a number is returned as it is.
    std::optional<std::optional<std::int64_t>> capacity;  // unset: what the host reports
    std::optional<int> createError;                       // the errno of a refused create
    // Runs before each transfer; a result replaces the transfer (set errno for -1).
    std::function<std::optional<ssize_t>(const Transfer&)> script;
    // Both flush hooks run before the matching error is looked up, so a hook can make the very
    // flush that called it fail.
    std::function<void()> onFullSync;
    std::function<void()> onSync;
    // The errno of a flush that fails (a medium that refuses write-back).
    std::optional<int> fullSyncError;
    std::optional<int> syncError;

    std::vector<Transfer> transfers;
    std::vector<std::uint8_t> firstBlockWritten;
    int filesCreated = 0;

    std::size_t count(bool write, bool sequential) const {
        std::size_t n = 0;
        for (const auto& t : transfers) n += t.write == write && t.sequential() == sequential;
        return n;
    }

    std::optional<std::int64_t> availableCapacity(const host::ScratchFolder& folder) override {
        return capacity ? *capacity : host_.availableCapacity(folder);
    }

    std::unique_ptr<ferrow::DiskBenchmarkFile> createFile(const host::ScratchFolder& folder,
                                                          const std::string& name) override {
        // A refused create throws before the counter moves, so filesCreated counts only attempts
        // that were let through.
        if (createError) throw std::system_error(*createError, std::generic_category(), "open");
        ++filesCreated;
        return std::make_unique<File>(*this, backing_ == Backing::disk ? host_.createFile(folder, name) : nullptr);
    }

private:
    class File final : public ferrow::DiskBenchmarkFile {
    public:
        File(ScriptedBenchmarkStorage& owner, std::unique_ptr<ferrow::DiskBenchmarkFile> real)
            : owner_(owner), real_(std::move(real)) {}

        ssize_t writeAt(const std::uint8_t* data, std::size_t count, std::uint64_t offset) override {
            // Copied before the script is asked, so the data is kept even when this write is made
            // to fail. Later writes leave it alone, including those to other files of the same
            // storage.
            if (owner_.firstBlockWritten.empty()) owner_.firstBlockWritten.assign(data, data + count);
            if (auto scripted = run({true, count, offset})) return *scripted;
            return real_ ? real_->writeAt(data, count, offset) : static_cast<ssize_t>(count);
        }
        ssize_t readAt(std::uint8_t* data, std::size_t count, std::uint64_t offset) override {
            if (auto scripted = run({false, count, offset})) return *scripted;
            // Without a real file the buffer stays as the caller supplied it, so only the count
            // may be relied on, not the content.
            return real_ ? real_->readAt(data, count, offset) : static_cast<ssize_t>(count);
        }
        bool fullSync() override {
            if (owner_.onFullSync) owner_.onFullSync();
            if (owner_.fullSyncError) return failed(*owner_.fullSyncError);
            // With no real file behind it, a flush that has no scripted error succeeds.
            return !real_ || real_->fullSync();
        }
        bool sync() override {
            if (owner_.onSync) owner_.onSync();
            if (owner_.syncError) return failed(*owner_.syncError);
            return !real_ || real_->sync();
        }

    private:
        // Imitates a system call: the caller finds the cause in errno right after the false
        // result.
        static bool failed(int error) {
            errno = error;
            return false;
        }
        std::optional<ssize_t> run(const Transfer& transfer) {
            // Logged first, so transfers that the script fails or replaces still show up in
            // count().
            owner_.transfers.push_back(transfer);
            return owner_.script ? owner_.script(transfer) : std::nullopt;
        }

        ScriptedBenchmarkStorage& owner_;
        std::unique_ptr<ferrow::DiskBenchmarkFile> real_;
    };

    Backing backing_;
    ferrow::UncachedBenchmarkStorage host_;
};

}  // namespace ferrowtest
