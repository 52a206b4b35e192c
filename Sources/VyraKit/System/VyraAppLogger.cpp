/*
 * Turns each message into an entry that is redacted, mirrored to the system log and appended as
 * one JSON line to a live file. Writing runs in a fixed order under the logger's lock: make the
 * folder, rotate if the file is full, append. Reading and clearing take the same lock, so they
 * never meet a half-finished rotation by this logger. Reading goes backwards from the end of the
 * live file, and the plain-text export reverses that result. Loggers obtained by name come from a
 * process-wide registry with a lock of its own.
 */
#include "VyraKit/System/VyraAppLogger.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <system_error>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Paths.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "HostPlatform/Uuid.hpp"
#include "VyraKit/Utilities/FileText.hpp"

namespace vyra {
namespace {

namespace fs = std::filesystem;

// The constructor raises smaller limits to this; a limit of 0 would otherwise rotate the file
// before nearly every entry.
constexpr std::uint64_t minimumFileBytes = 4096;

// "My App" → "my-app": the name of the live file and of the system-log subsystem.
std::string fileStem(std::string_view appName) {
    std::string stem = host::lowercased(appName);
    std::replace(stem.begin(), stem.end(), ' ', '-');
    return stem;
}

fs::path defaultDirectory(const std::string& appName) {
    return host::paths::applicationSupport() / "Brantovel" / appName / "logs";
}

// Warnings and errors share one system priority, so only the log file still tells them apart.
int systemLogPriority(VyraLogLevel level) {
    switch (level) {
        case VyraLogLevel::debug: return LOG_DEBUG;
        case VyraLogLevel::info: return LOG_INFO;
        case VyraLogLevel::warn:
        case VyraLogLevel::error: return LOG_ERR;
    }
    // Reached only by a value that is none of the enumerators.
    return LOG_INFO;
}

// Appends to an existing file; the descriptor is closed on every way out.
void appendToFile(const fs::path& file, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    // A write may take only part of the bytes, so the loop drops what was taken and offers the
    // rest.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            // Saved before the close, which may overwrite errno.
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "cannot write " + file.string());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);  // the bytes are written; a failing close changes nothing for the log
}

}  // namespace

std::shared_ptr<VyraAppLogger> VyraAppLogger::shared(const std::string& appName, VersionProvider versionProvider) {
    // Loggers live until the process ends, so the registry is never destroyed.
    static auto* registryLock = new std::mutex;
    static auto* registry = new std::map<std::string, std::shared_ptr<VyraAppLogger>>;
    // Held until the logger is stored, so two threads asking for a new name at once get the same
    // object.
    const std::lock_guard guard(*registryLock);
    // Indexing inserts an empty pointer for a new name. Should the construction below throw, that
    // pointer stays empty and the next request tries again.
    auto& logger = (*registry)[appName];
    if (!logger) {
        if (!versionProvider) {
            versionProvider = [] { return VyraAppVersion::current(host::Bundle::main(), "1.0.0", "100"); };
        }
        logger = std::make_shared<VyraAppLogger>(appName, std::nullopt, 2'097'152, 5, std::move(versionProvider));
    }
    return logger;
}

// Members are initialised in the order the class declares them, and later ones read earlier ones:
// the folder needs `appName_`, the live file needs the folder. The parameter `appName` has been
// moved from by then, so the initialisers must use the member. Reordering the declarations would
// break this.
VyraAppLogger::VyraAppLogger(std::string appName, std::optional<fs::path> directory, std::uint64_t maxFileBytes,
                             std::int64_t maxRotatedFiles, VersionProvider versionProvider)
    : appName_(std::move(appName)),
      logDirectoryURL_(directory ? std::move(*directory) : defaultDirectory(appName_)),
      currentLogFileURL_(logDirectoryURL_ / (fileStem(appName_) + ".log")),
      maxFileBytes_(std::max(maxFileBytes, minimumFileBytes)),
      maxRotatedFiles_(std::max<std::int64_t>(maxRotatedFiles, 1)),
      subsystem_("com.brantovel." + fileStem(appName_)),
      versionProvider_(std::move(versionProvider)) {}

void VyraAppLogger::log(VyraLogLevel level, std::string_view category, std::string_view message) {
    // Asked anew for each entry, so a version that changes while the process runs shows up in
    // later lines. It runs before the lock is taken, so a slow callback does not hold up other
    // writers.
    const VyraAppVersion version = versionProvider_ ? versionProvider_() : VyraAppVersion{"1.0.0", "100"};
    VyraLogEntry entry{host::Uuid::random().uuidString(),
                       host::iso8601::formatMillis(std::chrono::system_clock::now()),
                       level,
                       std::string(category),
                       redactSecrets(message),
                       version.shortVersion,
                       version.buildNumber};
    // Passes the entry's message, not the parameter, because only the former has been redacted.
    mirrorToSystemLog(level, entry.category, entry.message);

    const std::lock_guard guard(lock_);
    try {
        fs::create_directories(logDirectoryURL_);
        rotateIfNeeded();
        append(entry);
    } catch (const std::exception& e) {
        // fputs rather than a throwing printer: reporting the failure must not fail the caller either.
        std::fputs(fmt::format("[VyraAppLogger:{}] write failed: {}\n", appName_, e.what()).c_str(), stderr);
    }
}

void VyraAppLogger::debug(std::string_view message, std::string_view category) {
    log(VyraLogLevel::debug, category, message);
}
void VyraAppLogger::info(std::string_view message, std::string_view category) {
    log(VyraLogLevel::info, category, message);
}
void VyraAppLogger::warn(std::string_view message, std::string_view category) {
    log(VyraLogLevel::warn, category, message);
}
void VyraAppLogger::error(std::string_view message, std::string_view category) {
    log(VyraLogLevel::error, category, message);
}

void VyraAppLogger::mirrorToSystemLog(VyraLogLevel level, std::string_view category, std::string_view message) const {
    // The text goes in as an argument, never as the format: messages may hold "%".
    const std::string text = fmt::format("{}[runtime]: [{}] {}", subsystem_, category, message);
    ::syslog(LOG_USER | systemLogPriority(level), "%s", text.c_str());
}

fs::path VyraAppLogger::rotatedFile(std::int64_t number) const {
    // The number follows the whole file name, as in my-app.log.1; concat adds it without a path
    // separator.
    return fs::path(currentLogFileURL_).concat(fmt::format(".{}", number));
}

// The size is checked before the new line is appended, so the live file may exceed the limit by one entry.
void VyraAppLogger::rotateIfNeeded() {
    std::error_code ignored;
    const std::uintmax_t size = fs::file_size(currentLogFileURL_, ignored);
    // A missing live file sets the error code too, so the first entry never rotates.
    if (ignored || size < maxFileBytes_) return;
    fs::remove(rotatedFile(maxRotatedFiles_), ignored);
    // Runs from the highest number down so that each rename lands on a name just freed. With 5
    // copies, .5 is deleted, .4 becomes .5, and so on to .1 becoming .2. Going upwards would
    // overwrite copies not yet moved. With 1 copy the loop does not run.
    for (std::int64_t n = maxRotatedFiles_ - 1; n >= 1; --n) {
        if (fs::exists(rotatedFile(n), ignored)) fs::rename(rotatedFile(n), rotatedFile(n + 1), ignored);
    }
    // Leaves no live file behind, so the append that follows creates a fresh one. If the rename
    // fails, the entry goes to the old file and the next call tries again.
    fs::rename(currentLogFileURL_, rotatedFile(1), ignored);
}

void VyraAppLogger::append(const VyraLogEntry& entry) {
    const std::string line = host::encodeJson(entry, host::JsonStyle::compact) + "\n";
    std::error_code ignored;
    if (fs::exists(currentLogFileURL_, ignored)) {
        appendToFile(currentLogFileURL_, line);
    } else {
        host::writeFileAtomically(currentLogFileURL_, line);
    }
}

std::vector<VyraLogEntry> VyraAppLogger::recentEntries(std::int64_t limit, VyraLogLevel minimumLevel) {
    const std::lock_guard guard(lock_);
    std::vector<VyraLogEntry> entries;
    if (limit <= 0) return entries;
    const auto text = readUtf8File(currentLogFileURL_);
    if (!text) return entries;
    const auto lines = nonEmptyLines(*text);
    // The limit counts accepted entries, not lines, so a high minimum level may search far back
    // through the file.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        VyraLogEntry entry;
        try {
            entry = host::decodeJson<VyraLogEntry>(*line);
        } catch (const host::JsonDecodeError&) {
            continue;
        }
        // Relies on the enumerators being declared in rising order of severity.
        if (entry.level < minimumLevel) continue;
        entries.push_back(std::move(entry));
        if (static_cast<std::int64_t>(entries.size()) >= limit) break;
    }
    return entries;
}

// Takes no lock itself: `recentEntries` does, and locking the same std::mutex twice in one thread
// is not allowed. For entries a, b, c and a limit of 2, it receives c, b and returns b, a line
// feed, then c.
std::string VyraAppLogger::exportPlainText(std::int64_t limit, VyraLogLevel minimumLevel) {
    const auto entries = recentEntries(limit, minimumLevel);
    std::string text;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (!text.empty()) text += '\n';
        text += entry->plainTextLine();
    }
    return text;
}

// Works without the lock, so the answer is a snapshot: a rotation or a clear may remove the file
// before it is shown.
VyraAppLogger::RevealTarget VyraAppLogger::prepareReveal() {
    std::error_code ignored;
    fs::create_directories(logDirectoryURL_, ignored);
    if (fs::exists(currentLogFileURL_, ignored)) return {currentLogFileURL_, true};
    return {logDirectoryURL_, false};
}

void VyraAppLogger::clear() {
    const std::lock_guard guard(lock_);
    std::error_code ignored;
    fs::remove(currentLogFileURL_, ignored);
    // Numbers without a file are no error for remove, so gaps in the sequence do not stop the
    // loop.
    for (std::int64_t n = 1; n <= maxRotatedFiles_; ++n) fs::remove(rotatedFile(n), ignored);
}

}  // namespace vyra
