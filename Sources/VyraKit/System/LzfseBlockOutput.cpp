/*
 * Appends one block's output to a shared vector and enforces its announced size. The end is fixed
 * at construction, so nothing else may append until finish has checked it.
 */
#include "VyraKit/System/LzfseBlocks.hpp"
#include "VyraKit/System/LzfseDecoder.hpp"

namespace vyra::lzfse {

BlockOutput::BlockOutput(std::vector<std::uint8_t>& out, std::uint32_t rawBytes)
    : out_(out), end_(out.size() + rawBytes) {}

void BlockOutput::appendLiterals(std::span<const std::uint8_t> literals) {
    // Comparing with the remaining room avoids a sum that could overflow.
    if (literals.size() > end_ - out_.size()) throw LzfseDecodeError("LZFSE block is longer than announced");
    out_.insert(out_.end(), literals.begin(), literals.end());
}

void BlockOutput::appendMatch(std::size_t length, std::size_t distance) {
    if (length == 0) return;
    if (distance == 0 || distance > out_.size()) throw LzfseDecodeError("LZFSE match distance is out of range");
    if (length > end_ - out_.size()) throw LzfseDecodeError("LZFSE block is longer than announced");
    std::size_t from = out_.size() - distance;
    // Copying byte by byte lets a match read its own output: after "a", distance 1 and length 3
    // give "aaaa". Indexing stays valid when push_back reallocates.
    for (std::size_t i = 0; i < length; ++i) out_.push_back(out_[from++]);
}

void BlockOutput::finish() const {
    if (out_.size() != end_) throw LzfseDecodeError("LZFSE block is shorter than announced");
}

}  // namespace vyra::lzfse
