#pragma once
// What the drive readers share about the I/O registry: where a fresh snapshot comes from, and how a
// controller, driver or S.M.A.R.T. service finds the whole disk it serves.

#include <functional>
#include <optional>
#include <string>

#include "HostPlatform/Registry/IORegistry.hpp"

namespace drevon {

// A fresh snapshot of the registry on every call; host::readIORegistry for this process's machine.
using RegistrySource = std::function<host::IORegistry()>;

// The BSD name of the first entry below `service` (depth first) that is a whole disk: "Whole" is the
// Boolean true and "BSD Name" a text such as disk4. Slices (disk4s2) and entries of other shapes
// never qualify; nothing when no descendant does.
std::optional<std::string> findWholeDiskBSDName(const host::IORegistry& registry, host::IORegistry::EntryID service);

}  // namespace drevon
