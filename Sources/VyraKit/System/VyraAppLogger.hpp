#pragma once
// The application log: one JSON-lines file per application, rotated by size, with secrets redacted
// from every message before it is written, and every entry mirrored to the system log.
//
// Logging never fails to its caller: an entry that cannot be written is dropped with one line on
// standard error. Any thread may log; each logger serialises its own file operations, so entries
// land as whole lines. Two processes writing the same file are not coordinated.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VyraKit/System/VyraAppVersion.hpp"
#include "VyraKit/System/VyraLogEntry.hpp"
#include "VyraKit/System/VyraLogLevel.hpp"

namespace vyra {

class VyraAppLogger {
public:
    using VersionProvider = std::function<VyraAppVersion()>;

    // The process-wide logger of an application (exact, case-sensitive name), created on first request
    // in "<Application Support>/Brantovel/<appName>/logs", rotated at 2 MiB with 5 copies kept. Without a
    // version callback, entries carry the main bundle's version (fallbacks "1.0.0" and "100"). A later
    // request for the same name returns that logger and ignores the callback it brings.
    static std::shared_ptr<VyraAppLogger> shared(const std::string& appName, VersionProvider versionProvider = {});

    // A logger outside the registry. The size limit is at least 4096 bytes and at least one rotated copy
    // is kept. Nothing is created on disk before the first entry.
    VyraAppLogger(std::string appName, std::optional<std::filesystem::path> directory, std::uint64_t maxFileBytes,
                  std::int64_t maxRotatedFiles, VersionProvider versionProvider);

    const std::string& appName() const { return appName_; }
    const std::filesystem::path& logDirectoryURL() const { return logDirectoryURL_; }
    const std::filesystem::path& currentLogFileURL() const { return currentLogFileURL_; }
    std::uint64_t maxFileBytes() const { return maxFileBytes_; }
    std::int64_t maxRotatedFiles() const { return maxRotatedFiles_; }
    // The system-log identity of this logger: "com.brantovel.<file stem>", category "runtime".
    const std::string& systemLogSubsystem() const { return subsystem_; }

    void log(VyraLogLevel level, std::string_view category, std::string_view message);
    void debug(std::string_view message, std::string_view category);
    void info(std::string_view message, std::string_view category);
    void warn(std::string_view message, std::string_view category);
    void error(std::string_view message, std::string_view category);

    // Bearer credentials, well-known vendor API keys and "key = value" secrets become "[REDACTED]"
    // (or "[REDACTED_KEY]"), keeping the words around them.
    static std::string redactSecrets(std::string_view text);

    // The newest `limit` entries at or above `minimumLevel`, newest first, from the live file only.
    // Lines that are not entries are skipped.
    std::vector<VyraLogEntry> recentEntries(std::int64_t limit, VyraLogLevel minimumLevel);
    // The same entries oldest first, one plain-text line each, joined by line feeds.
    std::string exportPlainText(std::int64_t limit, VyraLogLevel minimumLevel);

    // What the file manager is to show of the log: the live file, selected, or the folder while there is no file
    // yet. The folder is made first (a failure is ignored).
    struct RevealTarget {
        std::filesystem::path path;
        bool selectFile = false;
    };
    RevealTarget prepareReveal();
    // Deletes the live file and its rotated copies; the folder stays.
    void clear();

private:
    std::filesystem::path rotatedFile(std::int64_t number) const;
    void rotateIfNeeded();
    void append(const VyraLogEntry& entry);
    void mirrorToSystemLog(VyraLogLevel level, std::string_view category, std::string_view message) const;

    const std::string appName_;
    const std::filesystem::path logDirectoryURL_;
    const std::filesystem::path currentLogFileURL_;
    const std::uint64_t maxFileBytes_;
    const std::int64_t maxRotatedFiles_;
    const std::string subsystem_;
    const VersionProvider versionProvider_;
    std::mutex lock_;
};

}  // namespace vyra
