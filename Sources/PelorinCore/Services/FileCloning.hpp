#pragma once
// Copies one regular file to a new name: a clone that shares the original's blocks where the file
// system can (FICLONE), else a plain copy. The target must not exist yet (it is created exclusively
// and never through a link), so nothing is ever overwritten.

#include <filesystem>

namespace pelorin {

enum class FileCopyKind { clone, copy };

// Whether the copy is on the medium when the call returns: the copy and its name in the folder flushed, for
// copies that a record written next will name.
enum class CopyDurability { asWritten, flushed };

// Keeps the permission bits and the modification time where the file system allows. Throws std::system_error; a failed
// copy (a failed flush included) leaves no target behind.
FileCopyKind cloneOrCopyFile(const std::filesystem::path& source, const std::filesystem::path& target,
                             CopyDurability durability = CopyDurability::asWritten);

}  // namespace pelorin
