#pragma once
// A failure of text recognition or image comparison.

#include "VyraKit/Utilities/DomainCodeError.hpp"

namespace vyra {

class VyraVisionError : public DomainCodeError {
public:
    using DomainCodeError::DomainCodeError;
};

}  // namespace vyra
