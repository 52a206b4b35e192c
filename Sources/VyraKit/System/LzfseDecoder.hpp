#pragma once
// Decoder of LZFSE-compressed data (language packs are shipped that way): a sequence of blocks,
// each tagged with a four-byte magic, ending with the end-of-stream block. Raw ("bvx-"), LZVN
// ("bvxn") and finite-state-entropy ("bvx1", "bvx2") blocks are understood.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace vyra {

class LzfseDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes a whole stream; throws LzfseDecodeError for anything damaged, truncated or unknown.
std::vector<std::uint8_t> lzfseDecode(std::span<const std::uint8_t> stream);

}  // namespace vyra
