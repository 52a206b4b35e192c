#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "PelorinCore/Models/RescueURLCommand.hpp"

namespace {

using C = pelorin::RescueURLCommand;

struct LinkCase {
    std::string url;
    std::optional<C> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in LinkCase's namespace; a
// failing row is then shown by its link.
void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.url; }

class RescueURLCommandParse : public ::testing::TestWithParam<LinkCase> {};

TEST_P(RescueURLCommandParse, MapsHostAndQuery) { EXPECT_EQ(C::parse(GetParam().url), GetParam().expected); }

const std::optional<std::string> none;

// Where a link gives two accepted names, the preferred one wins whatever its place: scan takes
// path over target even when target comes first.
INSTANTIATE_TEST_SUITE_P(
    Links, RescueURLCommandParse,
    ::testing::Values(
        // the drive-health application's hand-off: "source" is not read
        LinkCase{"pelorin://carve?source=/dev/rdisk4", C(C::Scan{none})},
        LinkCase{"pelorin://carve?target=/dev/rdisk4", C(C::Scan{"/dev/rdisk4"})},
        LinkCase{"pelorin://scan?target=/b&path=/a", C(C::Scan{"/a"})},
        LinkCase{"pelorin://snapshots?mount=/Volumes/Data", C(C::Snapshots{"/Volumes/Data"})},
        LinkCase{"pelorin://apfs", C(C::Snapshots{none})}, LinkCase{"pelorin://snapshot?volume=/", C(C::Open{})},
        LinkCase{"pelorin://fix?path=/a&file=/b", C(C::Repair{"/b"})},
        LinkCase{"pelorin://clone?id=disk4", C(C::Image{"disk4"})},
        LinkCase{"pelorin://image?id=disk5&disk=disk4", C(C::Image{"disk4"})},
        LinkCase{"pelorin://trash", C(C::Scavenge{})}, LinkCase{"pelorin://scavenge?path=/x", C(C::Scavenge{})},
        LinkCase{"PELORIN://CARVE?PATH=/Users/a%20b/Disk.dmg", C(C::Scan{"/Users/a b/Disk.dmg"})},
        // an item without "=" has no value; of a name given twice the first counts
        LinkCase{"pelorin://scan?path&target=/t", C(C::Scan{"/t"})},
        LinkCase{"pelorin://scan?Path=/one&path=/two", C(C::Scan{"/one"})},
        LinkCase{"pelorin://scan?path=%20padded%20", C(C::Scan{" padded "})}, LinkCase{"pelorin://", C(C::Open{})},
        LinkCase{"pelorin:", C(C::Open{})}, LinkCase{"pelorin://open?path=/x", C(C::Open{})},
        LinkCase{"pelorin://elsewhere", C(C::Open{})}, LinkCase{"pelorin://scan?path=%zz", C(C::Scan{none})},
        LinkCase{"ferrow://scan?path=/x", std::nullopt}, LinkCase{"/dev/rdisk4", std::nullopt},
        LinkCase{"", std::nullopt}));

}  // namespace
