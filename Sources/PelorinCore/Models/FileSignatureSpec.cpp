/*
 * Hashes a signature over every field that equality compares, the category through its raw value,
 * so equal specs hash equally.
 */
#include "PelorinCore/Models/FileSignatureSpec.hpp"

#include "PelorinCore/Models/RescueHashing.hpp"

std::size_t std::hash<pelorin::FileSignatureSpec>::operator()(const pelorin::FileSignatureSpec& v) const {
    return pelorin::hashing::hashAll(v.id, v.displayName, v.fileExtension, rawValue(v.category), v.headerBytes,
                                     v.headerOffset, v.footerBytes, v.maxBytes, v.minBytes);
}
