/*
 * Reads and writes disk identifiers as text. parseDiskAlias is the strict reader, built on
 * takeNumber, and takes a disk with at most one partition; matchesDiskIdentifierPattern only
 * checks the shape and accepts more, such as disk02s1s3. withoutDevicePrefix uses that looser
 * check to tell a raw disk path from other device names.
 */
#include "HostPlatform/Disks/DiskAliasName.hpp"

#include <charconv>

namespace host {
namespace {

// A decimal number without a leading zero (except "0" itself), of at most nine digits.
std::optional<int> takeNumber(std::string_view& rest) {
    std::size_t n = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    // Nine digits fit an int, so the conversion below cannot overflow; on failure rest is left
    // untouched.
    if (n == 0 || n > 9 || (n > 1 && rest[0] == '0')) return std::nullopt;
    int value = 0;
    std::from_chars(rest.data(), rest.data() + n, value);
    rest.remove_prefix(n);
    return value;
}

}  // namespace

std::string DiskAliasName::text() const {
    auto out = "disk" + std::to_string(disk);
    if (partition) out += "s" + std::to_string(*partition);
    return out;
}

std::optional<DiskAliasName> parseDiskAlias(std::string_view text) {
    if (!text.starts_with("disk")) return std::nullopt;
    text.remove_prefix(4);
    DiskAliasName name;
    const auto disk = takeNumber(text);
    if (!disk) return std::nullopt;
    name.disk = *disk;
    if (text.empty()) return name;
    if (text.front() != 's') return std::nullopt;
    text.remove_prefix(1);
    const auto partition = takeNumber(text);
    // Here disk2s0 fails on the zero and disk2s1s1 on the text left over.
    if (!partition || *partition == 0 || !text.empty()) return std::nullopt;
    name.partition = *partition;
    return name;
}

bool matchesDiskIdentifierPattern(std::string_view text) {
    if (!text.starts_with("disk")) return false;
    text.remove_prefix(4);
    bool expectDigit = true;  // after "disk" and after every "s"
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            expectDigit = false;
        } else if (c == 's' && !expectDigit) {
            expectDigit = true;
        } else {
            return false;
        }
    }
    // A digit still due means the text stopped too early, as "disk" and "disk2s" do.
    return !expectDigit;
}

std::string_view withoutDevicePrefix(std::string_view path) {
    if (!path.starts_with("/dev/")) return path;
    path.remove_prefix(5);
    if (path.starts_with("r") && matchesDiskIdentifierPattern(path.substr(1))) path.remove_prefix(1);
    return path;
}

}  // namespace host
