/*
 * Decodes the captured bytes anew on each call and leaves them unchanged.
 */
#include "VyraKit/System/VyraProcessResult.hpp"

#include "VyraKit/System/Utf8Decoding.hpp"

namespace vyra {

std::string VyraProcessResult::stdoutString() const { return decodeUtf8Replacing(stdout); }

std::string VyraProcessResult::stderrString() const { return decodeUtf8Replacing(stderr); }

}  // namespace vyra
