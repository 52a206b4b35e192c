/*
 * Wraps an OpenSSL digest context that is set up on construction, fed by update and closed by
 * hexDigest.
 */
#include "VyraKit/Utilities/VyraSha256Stream.hpp"

#include <fmt/format.h>

#include <array>
#include <stdexcept>

namespace vyra {

// The context is owned before the body runs, so it is freed even when the constructor throws.
VyraSha256Stream::VyraSha256Stream() : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
}

void VyraSha256Stream::update(const void* bytes, std::size_t count) {
    // An empty piece is skipped, so its pointer is never passed on.
    if (count > 0 && EVP_DigestUpdate(context_.get(), bytes, count) != 1) {
        throw std::runtime_error("SHA-256 update failed");
    }
}

std::string VyraSha256Stream::hexDigest() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1) {
        throw std::runtime_error("SHA-256 finish failed");
    }
    std::string hex;
    // Two characters per byte: 32 bytes give 64.
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

}  // namespace vyra
