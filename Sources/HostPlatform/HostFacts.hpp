#pragma once
// Facts about the machine that texts and reports name.

#include <filesystem>
#include <string>

namespace host {

// The machine's network host name; empty when the system does not tell.
std::string hostName();

// The running program's file name; empty when the system does not tell.
std::string processName();

// The operating system as people know it plus the machine architecture, e.g.
// "Debian GNU/Linux 12 (bookworm) (x86_64)": PRETTY_NAME of /etc/os-release (else /usr/lib/os-release),
// "Linux" when neither names it.
std::string operatingSystemText();
std::string operatingSystemText(const std::filesystem::path& osRelease);

}  // namespace host
