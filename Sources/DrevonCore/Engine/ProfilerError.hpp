#pragma once
// A failure of the seek or sustained-write profiler; its description is English.

#include "VyraKit/Utilities/DomainCodeError.hpp"

namespace drevon {

class ProfilerError : public vyra::DomainCodeError {
public:
    static constexpr const char* kPosixDomain = "POSIX";

    using DomainCodeError::DomainCodeError;
};

}  // namespace drevon
