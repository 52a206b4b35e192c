#pragma once
// Where Linux keeps what the kernel said just before it panicked or oopsed: pstore (/sys/fs/pstore),
// the archive systemd-pstore moves those records to (/var/lib/systemd/pstore), and kdump's
// /var/crash/<time>/ folders. Every record is a dmesg whose last lines tell what happened.

#include <filesystem>
#include <optional>
#include <vector>

#include "HostPlatform/HostBackend.hpp"

namespace host {

std::vector<std::filesystem::path> kernelCrashRecordFolders(const LinuxRoot& root);

// Whether `folder` is a pstore folder (…/sys/fs/pstore) with no pstore file system mounted on it and nothing in
// it: the kernel then has nowhere to leave a crash record, and the empty folder says nothing about crashes.
bool isUnmountedPstore(const std::filesystem::path& folder);

// The "dmesg*" files in one of those folders and in its sub-folders (systemd-pstore and kdump keep one
// folder per crash), without following links. A "dmesg.txt" is the record that systemd-pstore put
// together from the "dmesg-*" parts beside it, and stands for them. None when the folder cannot be listed.
std::optional<std::vector<std::filesystem::path>> listKernelCrashRecords(const std::filesystem::path& folder);

}  // namespace host
