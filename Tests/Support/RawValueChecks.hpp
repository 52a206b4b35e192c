#pragma once
// Checks shared by the tests of enumerations with raw values.

#include <gtest/gtest.h>

#include "HostPlatform/JsonFwd.hpp"

namespace testsupport {

// Every case's raw value reads back to the same case.
template <class E>
void expectRawValuesRoundTrip() {
    for (const E value : allCases(host::Tag<E>{})) {
        EXPECT_EQ(fromRawValue(host::Tag<E>{}, rawValue(value)), value) << rawValue(value);
    }
}

}  // namespace testsupport
