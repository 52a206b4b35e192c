/*
 * Parses the kernel's mount table and answers which mount governs a path. parseMountInfo cuts the
 * text into lines and fields and keeps the entries in file order; the two find functions rely on
 * that order to let a later mount win over an earlier one at the same place. They return pointers
 * into the caller's vector, valid only while it lives unchanged.
 */
#include "HostPlatform/Linux/MountInfo.hpp"

#include "HostPlatform/Linux/SysfsFile.hpp"

namespace host {
namespace {

std::string unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three octal digits must follow the backslash: "\040" becomes 0 + 4 * 8 + 0 = 32, a
        // blank. Anything else is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const auto digit = [](char c) { return c >= '0' && c <= '7'; };
            if (digit(field[i + 1]) && digit(field[i + 2]) && digit(field[i + 3])) {
                out.push_back(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                                (field[i + 3] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && line[pos] == ' ') ++pos;
        const auto end = line.find(' ', pos);
        const auto stop = end == std::string_view::npos ? line.size() : end;
        if (stop > pos) fields.push_back(line.substr(pos, stop - pos));
        // After trailing blanks `pos` and `stop` both equal the line's size, so nothing is added
        // and the loop ends.
        pos = stop;
    }
    return fields;
}

// Compares whole entries between commas, so "ro" is found in "rw,ro" but not in
// "errors=remount-ro".
bool hasOption(std::string_view options, std::string_view wanted) {
    std::size_t pos = 0;
    while (pos <= options.size()) {
        const auto end = options.find(',', pos);
        const auto stop = end == std::string_view::npos ? options.size() : end;
        if (options.substr(pos, stop - pos) == wanted) return true;
        pos = stop + 1;
    }
    return false;
}

}  // namespace

bool pathIsInside(std::string_view path, std::string_view folder) {
    // The root needs its own case: its slash is already the last character of `folder`, so the
    // test for a slash after it would refuse "/a".
    if (folder == "/") return path.starts_with('/');
    if (folder.empty() || !path.starts_with(folder)) return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

bool MountEntry::isReadOnly() const { return hasOption(mountOptions, "ro") || hasOption(superOptions, "ro"); }

bool MountEntry::isFileSystemReadOnly() const { return hasOption(superOptions, "ro"); }

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto end = text.find('\n', pos);
        const auto line = text.substr(pos, (end == std::string_view::npos ? text.size() : end) - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        // id parent major:minor root mount-point options [optional fields…] - type source super-options
        const auto fields = splitFields(line);
        // Six fixed fields come first, then any number of optional ones up to a lone "-". In "36
        // 35 98:0 / /mnt rw shared:1 - ext4 /dev/sda1 rw" the separator is field 7, the type field
        // 8 and the source field 9.
        std::size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-") ++separator;
        // Type and source must both follow the separator; the super options may be absent and then
        // stay empty.
        if (fields.size() < 6 || separator + 2 >= fields.size()) continue;
        MountEntry entry;
        entry.deviceNumber = std::string(fields[2]);
        entry.root = unescape(fields[3]);
        entry.mountPoint = unescape(fields[4]);
        entry.mountOptions = std::string(fields[5]);
        entry.fileSystemType = unescape(fields[separator + 1]);
        entry.source = unescape(fields[separator + 2]);
        if (separator + 3 < fields.size()) entry.superOptions = std::string(fields[separator + 3]);
        mounts.push_back(std::move(entry));
    }
    return mounts;
}

std::vector<MountEntry> readMountInfo(const LinuxRoot& root) {
    const auto text = readSmallFile(root / "proc/self/mountinfo", 16 << 20);
    // A table that cannot be read gives the same empty list as a table without entries.
    return text ? parseMountInfo(*text) : std::vector<MountEntry>{};
}

const MountEntry* findMount(const std::vector<MountEntry>& mounts, std::string_view mountPoint) {
    const MountEntry* found = nullptr;
    for (const auto& entry : mounts) {
        // The search runs on after a match so that the last mount at this point is the one
        // returned.
        if (entry.mountPoint == mountPoint) found = &entry;
    }
    return found;
}

const MountEntry* findMountContaining(const std::vector<MountEntry>& mounts, std::string_view path) {
    const MountEntry* found = nullptr;
    for (const auto& entry : mounts) {
        if (!pathIsInside(path, entry.mountPoint)) continue;
        // With >= a later mount of equal length replaces the earlier one: for "/mnt/x" and mounts
        // at "/", "/mnt" and "/mnt", the second "/mnt" wins.
        if (found == nullptr || entry.mountPoint.size() >= found->mountPoint.size()) found = &entry;
    }
    return found;
}

}  // namespace host
