#pragma once
// What the version-and-logs screen shows and does, without its widgets: the release records (the
// bundle's, else the caller's fallback), the newest runtime-log entries at or above a chosen level, and
// the actions on the log. Every change is announced with `changed`.

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VyraKit/Design/VyraLinkOpener.hpp"
#include "VyraKit/System/VyraAppLogger.hpp"
#include "VyraKit/System/VyraLogEntry.hpp"
#include "VyraKit/System/VyraLogLevel.hpp"
#include "VyraKit/System/VyraReleaseLogRecord.hpp"

namespace vyra {

class VyraVersionLogsState : public QObject {
    Q_OBJECT
public:
    static constexpr std::int64_t listedEntries = 120;
    static constexpr std::int64_t copiedEntries = 250;

    using ReleaseSource = std::function<std::vector<VyraReleaseLogRecord>(const std::string& appName)>;
    using Clipboard = std::function<void(const std::string& text)>;

    // The release source reads the running bundle's release log unless replaced; the clipboard is the
    // desktop's unless replaced.
    VyraVersionLogsState(std::string appName, std::shared_ptr<VyraAppLogger> logger,
                         std::vector<VyraReleaseLogRecord> fallbackReleases, ReleaseSource releases = {},
                         Clipboard clipboard = {});

    VyraLogLevel selectedMinLevel() const { return selectedMinLevel_; }
    const std::vector<VyraLogEntry>& entries() const { return entries_; }
    const std::vector<VyraReleaseLogRecord>& releases() const { return releases_; }
    bool copiedToast() const { return copiedToast_; }
    const VyraAppLogger& logger() const { return *logger_; }

    void reloadAll();
    void selectMinLevel(VyraLogLevel level);
    void refresh();
    void copy();
    // Shows the log in the file manager without waiting for it; a failure is announced with `revealFailed`.
    void revealFolder();
    void clear();

signals:
    void changed();
    // The file manager did not show the log: what became of it and what it was to show.
    void revealFailed(vyra::VyraLinkOutcome outcome, const std::filesystem::path& shown);

private:
    void reloadEntries();

    std::string appName_;
    std::shared_ptr<VyraAppLogger> logger_;
    std::vector<VyraReleaseLogRecord> fallbackReleases_;
    ReleaseSource releaseSource_;
    Clipboard clipboard_;
    VyraLogLevel selectedMinLevel_ = VyraLogLevel::debug;
    std::vector<VyraLogEntry> entries_;
    std::vector<VyraReleaseLogRecord> releases_;
    bool copiedToast_ = false;
};

// The time column of a log row: the 8 characters after the first "T" (fewer when the text ends sooner),
// else the first 8.
std::string logRowTime(const std::string& timestamp);

}  // namespace vyra
