#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace vyra {

// The captured output of one run: standard error and (unless full capture is asked for) standard
// output keep only their last `tailLimit` bytes, however much a tool writes.
class BoundedBuffer {
public:
    static constexpr std::size_t tailLimit = 32768;

    explicit BoundedBuffer(bool keepFullStdout) : keepFullStdout_(keepFullStdout) {}

    void appendOut(std::span<const std::uint8_t> chunk);
    void appendErr(std::span<const std::uint8_t> chunk);
    std::vector<std::uint8_t> takeOut();
    std::vector<std::uint8_t> takeErr();

private:
    static void append(std::vector<std::uint8_t>& buffer, std::span<const std::uint8_t> chunk, bool trim);

    std::mutex lock_;
    const bool keepFullStdout_;
    std::vector<std::uint8_t> out_;
    std::vector<std::uint8_t> err_;
};

}  // namespace vyra
