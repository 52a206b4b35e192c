#pragma once
// An incremental SHA-256 digest for bytes that arrive piece by piece from a raw source.

#include <openssl/evp.h>

#include <cstddef>
#include <memory>
#include <string>

namespace pelorin {

class Sha256Stream {
public:
    Sha256Stream();
    void update(const void* bytes, std::size_t count);
    // 64 lower-case hexadecimal characters. Call once.
    std::string hexDigest();

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

}  // namespace pelorin
