#pragma once
// The xorshift64* generator: cheap, repeatable pseudo-random words for test patterns and seek
// offsets. The state must never be zero.

#include <cstdint>

namespace drevon {

class Xorshift64Star {
public:
    explicit Xorshift64Star(std::uint64_t state) : state_(state) {}

    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }

private:
    std::uint64_t state_;
};

}  // namespace drevon
