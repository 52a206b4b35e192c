#pragma once
// The processes that started this one: the shell a command was typed in, sudo, the terminal. They hold what
// the user's session holds (a shell's working folder), not what the command does.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace host {

// The parent of this process, its parent and so on, nearest first, up to and without the first process of
// the system; empty where /proc under `procRoot` cannot be read.
std::vector<std::int32_t> ancestorPids(const std::filesystem::path& procRoot = "/proc");

// When the process `pid` started, in the kernel's clock ticks since boot: with the number, what tells it from a
// later process that was handed the same number. None when it cannot be read.
std::optional<std::uint64_t> processStartOf(std::int32_t pid, const std::filesystem::path& procRoot = "/proc");

}  // namespace host
