#pragma once
// How every raw reader opens a source path, and the descriptor a raw parser reads: the caller's own,
// which it leaves open, or one it opened itself that way and closes when done.

#include <optional>
#include <string>

namespace pelorin {

// The file a path leads to once links are resolved (an image's alias, /dev/disk/by-id/...), opened
// read-only through the raw access host, which follows no link and takes only a block device or a
// regular file. The descriptor, or -1 with errno set.
int openSourceReadOnly(const std::string& path);

class SourceDescriptor {
public:
    // Uses `given` when it is present and not negative; otherwise opens `path`.
    SourceDescriptor(const std::string& path, std::optional<int> given);
    ~SourceDescriptor();
    SourceDescriptor(const SourceDescriptor&) = delete;
    SourceDescriptor& operator=(const SourceDescriptor&) = delete;

    // -1 when the path could not be opened.
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    bool owned_ = false;
};

}  // namespace pelorin
