#pragma once
// How every command reads the arguments after its command word. Flags count wherever they stand; a
// valued option is its first occurrence and takes the next argument whatever it looks like; the target
// is the first argument that does not begin with "-" (option values included, so the target goes
// before the options); an empty target counts as none; anything no command asks for is ignored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/Disks/DiskAliasTable.hpp"

namespace drevon::cli {

class CommandArguments {
public:
    CommandArguments() = default;
    explicit CommandArguments(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

    const std::vector<std::string>& all() const { return arguments_; }

    // "--json", "--strict", …: any argument equal to the flag.
    bool hasFlag(std::string_view flag) const;

    // The argument after the first one equal to `option`; none when the option is missing or last.
    std::optional<std::string> value(std::string_view option) const;

    // An optional sign and decimal digits within the signed 64-bit range; anything else, or no value,
    // gives the fallback. Negative values are passed on.
    std::int64_t integer(std::string_view option, std::int64_t fallback) const;

    // A finite number written wholly in number form; anything else, or no value, gives the fallback.
    double decimal(std::string_view option, double fallback) const;

    // The first argument that does not begin with "-"; none when it is empty.
    std::optional<std::string> target() const;

    // Every argument that does not begin with "-", in order (for a command whose options take no value: its
    // disks).
    std::vector<std::string> words() const;

    // The first argument, whatever it is; none when it is empty.
    std::optional<std::string> first() const;

private:
    std::vector<std::string> arguments_;
};

// What a user typed for a disk, surrounding white space trimmed and every "/dev/r" and then every "/dev/" removed.
std::string typedDiskName(std::string_view text);

// That name as the report identifier it has to equal: a device name of this machine ("sdb", "/dev/nvme0n1")
// taken as its alias.
std::string normalizedDiskIdentifier(std::string_view text);

// The same against aliases the caller already holds: each table() looks at the machine again and
// rewrites the alias store, so a command that needs the table anyway reads it once.
std::string normalizedDiskIdentifier(std::string_view text, const host::DiskAliasTable& aliases);

}  // namespace drevon::cli
