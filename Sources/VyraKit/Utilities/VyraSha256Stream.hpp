#pragma once
// An incremental SHA-256 digest for bytes that arrive piece by piece (files, raw sources).

#include <openssl/evp.h>

#include <cstddef>
#include <memory>
#include <string>

namespace vyra {

class VyraSha256Stream {
public:
    VyraSha256Stream();
    void update(const void* bytes, std::size_t count);
    // 64 lower-case hexadecimal characters. Call once.
    std::string hexDigest();

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

}  // namespace vyra
