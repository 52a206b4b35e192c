#pragma once
// The hand-off to the sibling rescue tool `pelorin-cli`, which reads raw disks with administrator
// rights when the application may not: finding the tool, the terminal command that scans with it,
// and the grant server the tool runs to open a device read-only and pass the descriptor back over a
// local socket.
//
// The grant reply, one message on the stream socket: byte 0 the status (0 descriptor attached,
// 1 invalid path or other open failure, 2 device busy or unmount failed, 3 operation not permitted),
// byte 1 whether the server unmounted the whole disk first, then the detail text in UTF-8 (at most
// 1,000 characters, none with a descriptor). With status 0 the descriptor rides along as SCM_RIGHTS.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pelorin::PrivilegedRawDeviceAccess {

// The tool beside the running program, beside the program's first argument, in
// ~/Applications/Pelorin.app/Contents/MacOS, or ~/.local/bin/pelorin: the first executable file.
std::optional<std::filesystem::path> locateHelperCLI();

// "sudo '<tool>' scan '<device>' --out ~/Desktop/Pelorin-Recovered", preceded, unless the disk is disk0, by
// an unmount of the whole disk where raw reads need one (a Mac), else by "sudo umount '<mount point>'" for each
// mounted volume of the disk. Every operand is single-quoted for the shell.
std::string buildTerminalScanCommand(const std::string& devicePath);

// Opens a raw disk path read-only, unmounting its whole disk (never disk0) when the device is busy,
// and answers the process listening at `socketPath` with one grant reply. The descriptor goes only to
// a listener running as `requestingUserID`; any other listener gets nothing, as if the socket could
// not be reached. Never throws. Returns 0 when the descriptor was sent, 2 for an invalid device
// path, 3 when the unmount failed, 4 when the open failed, 5 when the device opened but the
// descriptor could not be sent.
std::int32_t serveGrantReadOnlyFD(const std::string& devicePath, const std::string& socketPath,
                                  const std::optional<std::string>& unmountDiskID, uid_t requestingUserID);
// The same for the user who asked for the administrator rights: SUDO_UID, else PKEXEC_UID, else the
// real user of this process.
std::int32_t serveGrantReadOnlyFD(const std::string& devicePath, const std::string& socketPath,
                                  const std::optional<std::string>& unmountDiskID);

}  // namespace pelorin::PrivilegedRawDeviceAccess
