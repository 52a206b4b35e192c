#pragma once
// The drive inspection starts its tools through the kit's tool-runner seam.

#include "VyraKit/System/ExternalToolRunner.hpp"

namespace drevon {

using ExternalToolRunner = vyra::ExternalToolRunner;

}  // namespace drevon
