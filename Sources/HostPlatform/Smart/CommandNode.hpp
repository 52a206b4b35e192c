#pragma once
// A device node opened for pass-through commands, closed with its owner.

#include <optional>
#include <string_view>

#include "HostPlatform/HostBackend.hpp"

namespace host {

class CommandNode {
public:
    // `node` is the absolute device path ("/dev/sda"), looked up below `root`. Read-only: commands
    // need no write access, and non-blocking so a drive without a medium does not hold the open.
    static std::optional<CommandNode> open(const LinuxRoot& root, std::string_view node);

    CommandNode(CommandNode&& other) noexcept;
    CommandNode& operator=(CommandNode&&) = delete;
    CommandNode(const CommandNode&) = delete;
    ~CommandNode();

    int fd() const { return fd_; }

private:
    explicit CommandNode(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace host
