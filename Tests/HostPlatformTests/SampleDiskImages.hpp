#pragma once
// Disk images for the host layer's tests, built byte by byte where no tool on the machine makes them.

#include <filesystem>
#include <string>

namespace sample {

// A 16 MiB disk with a GPT whose one entry (a Linux file system named "data", 1 MiB to 9 MiB) holds
// `fileSystem`. Only the primary table is written: a probe that needs no more does not read the end.
void makeGptDisk(const std::filesystem::path& disk, const std::string& fileSystem);

}  // namespace sample
