/*
 * Gathers the host name, program name and operating system text from system calls, the
 * /proc/self/exe link and os-release files. For the last, prettyNameIn reads a file, prettyName
 * finds the line, unquote strips its quoting and describe adds the architecture. A fact that
 * cannot be had becomes an empty string or a fallback word.
 */
#include "HostPlatform/HostFacts.hpp"

#include <fmt/format.h>
#include <limits.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <optional>
#include <system_error>
#include <string_view>

#include "HostPlatform/FileStorage.hpp"

namespace host {

namespace {

// Values follow shell quoting: bare, in single quotes (literal) or in double quotes (with \" \\ \$ \` escapes).
std::string unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        return std::string(value.substr(1, value.size() - 2));
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string out;
        const auto inner = value.substr(1, value.size() - 2);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            // Drops the backslash and keeps the character after it, whichever it is: a\"b becomes
            // a"b. A lone backslash at the very end stays.
            if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
            out += inner[i];
        }
        return out;
    }
    return std::string(value);
}

std::optional<std::string> prettyName(std::string_view content) {
    constexpr std::string_view key = "PRETTY_NAME=";
    std::optional<std::string> found;
    while (!content.empty()) {
        const auto end = content.find('\n');
        const auto line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        // Later lines overwrite earlier ones, as repeated assignments in a shell would.
        if (line.starts_with(key)) found = unquote(line.substr(key.size()));
    }
    // An empty value counts as no name, so operatingSystemText() goes on to its second file.
    if (found && found->empty()) return std::nullopt;
    return found;
}

std::optional<std::string> prettyNameIn(const std::filesystem::path& file) {
    try {
        const auto content = readFileIfExists(file);
        return content ? prettyName(*content) : std::nullopt;
    } catch (const std::system_error&) {
        // An unreadable file is treated like a missing one.
        return std::nullopt;
    }
}

std::string describe(const std::optional<std::string>& name) {
    utsname machine{};
    const std::string architecture = uname(&machine) == 0 ? machine.machine : "unknown";
    return fmt::format("{} ({})", name.value_or("Linux"), architecture);
}

}  // namespace

std::string hostName() {
    // The last byte is kept out of the call and stays zero, so even a cut-off name is terminated.
    char buffer[HOST_NAME_MAX + 1] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
    return buffer;
}

std::string processName() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return executable.filename().string();
}

std::string operatingSystemText() {
    auto name = prettyNameIn("/etc/os-release");
    if (!name) name = prettyNameIn("/usr/lib/os-release");
    return describe(name);
}

std::string operatingSystemText(const std::filesystem::path& osRelease) { return describe(prettyNameIn(osRelease)); }

}  // namespace host
