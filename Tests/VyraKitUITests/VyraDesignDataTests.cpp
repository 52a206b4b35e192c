/*
 * Pins the fixed design data: palettes, colours, opacity tokens and the catalogue of application
 * identities. The first tests compare values, order and raw names, and check that names survive a
 * round trip through text and JSON. The last ones feed names, bundle information and process names
 * into the identity resolution and compare the result. Order and spelling are part of the contract
 * here, so inserting or renaming a case breaks a test on purpose.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "HostPlatform/JsonCodec.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestBundle.hpp"
#include "VyraKit/Design/VyraAppIdentity.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraProductPalette.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace {

using vyra::VyraAppIdentity;
using vyra::VyraColor;
using vyra::VyraProductPalette;
namespace resolution = vyra::VyraAppIdentityResolution;

TEST(VyraProductPalette, HoldsTheNinePalettesInOrder) {
    // The tag only selects the enum. The function is found without a namespace prefix because the
    // tag's template argument lies in vyra.
    const auto& cases = allCases(host::Tag<VyraProductPalette>{});
    ASSERT_EQ(cases.size(), 9u);
    EXPECT_EQ(cases.front(), VyraProductPalette::deepViolet);
    EXPECT_EQ(cases.back(), VyraProductPalette::deepCyan);

    const auto emerald = groundStops(VyraProductPalette::deepEmerald);
    EXPECT_EQ(emerald.topLeft, VyraColor::rgb8(21, 98, 86));
    EXPECT_EQ(emerald.middle, VyraColor::rgb8(16, 63, 61));
    EXPECT_EQ(emerald.bottomRight, VyraColor::rgb8(11, 33, 36));
    EXPECT_EQ(accentColor(VyraProductPalette::deepEmerald), VyraColor::rgb8(71, 230, 193));
    EXPECT_EQ(accentColor(VyraProductPalette::deepCoral), VyraColor::hex(0xF472D0));
    EXPECT_EQ(groundStops(VyraProductPalette::deepCyan).bottomRight, VyraColor::rgb8(7, 32, 43));

    // The stored stops are their own numbers, not the 8-bit values divided.
    const auto violet = rgbStops(VyraProductPalette::deepViolet);
    // The red part shows the difference: 70 / 255 is about 0.2745, while the stored stop holds
    // 0.275.
    EXPECT_EQ(violet[0], (vyra::VyraRgbStop{0.275, 0.165, 0.490}));
    EXPECT_EQ(violet[2], (vyra::VyraRgbStop{0.114, 0.075, 0.231}));
    EXPECT_DOUBLE_EQ(groundStops(VyraProductPalette::deepViolet).topLeft.red, 70 / 255.0);
    EXPECT_EQ(rgbStops(VyraProductPalette::deepCobalt)[1], (vyra::VyraRgbStop{0.086, 0.200, 0.369}));
}

TEST(VyraProductPalette, RawValuesAreExactCaseNames) {
    for (const auto palette : allCases(host::Tag<VyraProductPalette>{})) {
        EXPECT_EQ(fromRawValue(host::Tag<VyraProductPalette>{}, rawValue(palette)), palette);
        EXPECT_EQ(host::decodeJson<VyraProductPalette>(host::encodeJson(palette)), palette);
    }
    EXPECT_EQ(host::encodeJson(VyraProductPalette::deepAbyss), "\"deepAbyss\"");
    // Matching is exact: other capitals, an empty string or a trailing blank give no value.
    for (const char* raw : {"deepviolet", "", "DeepViolet", "deepViolet "}) {
        EXPECT_EQ(fromRawValue(host::Tag<VyraProductPalette>{}, raw), std::nullopt) << raw;
    }
    // Decoding from JSON reports an unknown name by throwing, where fromRawValue returns an empty
    // optional.
    EXPECT_THROW(host::decodeJson<VyraProductPalette>("\"deepTeal\""), host::JsonDecodeError);
}

TEST(VyraColor, HexReadsOnlyTheLowThreeBytes) {
    // The top byte is put above the colour, as in 0x7F3EE6A8. It must be ignored and not read as
    // opacity, so all three values give the same opaque colour.
    for (const std::uint32_t top : {0x00u, 0x7Fu, 0xFFu}) {
        EXPECT_EQ(VyraColor::hex(top << 24 | 0x3EE6A8u), vyra::VyraGlassTokens::success()) << top;
    }
    // The bytes FF, 64 and 7C are 255, 100 and 124; opacity comes only from the second argument.
    EXPECT_EQ(VyraColor::hex(0xFF647C, 0.5), (VyraColor{1, 100 / 255.0, 124 / 255.0, 0.5}));

    const QColor danger = vyra::toQColor(vyra::VyraGlassTokens::danger());
    EXPECT_EQ(danger.spec(), QColor::Rgb);
    EXPECT_EQ(danger.rgba(), qRgba(255, 100, 124, 255));
    // Half opacity is 127.5 of 255, which rounds up to 128.
    EXPECT_EQ(vyra::toQColor(vyra::VyraGlassTokens::textMuted()).rgba(), qRgba(255, 255, 255, 128));
}

TEST(VyraGlassTokens, WhiteAtFixedOpacitiesMadeOnce) {
    using namespace vyra::VyraGlassTokens;
    // Holds the token functions themselves, so one loop can call each and compare it with white at
    // the listed opacity.
    const std::pair<const VyraColor& (*)(), double> whites[] = {
        {surface1, 0.06},     {surface2, 0.10},      {surface3, 0.16},  {borderSubtle, 0.14},
        {borderStrong, 0.28}, {textPrimary, 0.96},   {textSecondary, 0.72}, {textMuted, 0.50},
    };
    for (const auto& [token, opacity] : whites) EXPECT_EQ(token(), VyraColor::white(opacity)) << opacity;
    EXPECT_EQ(warning(), VyraColor::rgb8(255, 184, 77));

    // Each thread writes a slot of its own and both are joined before the slots are read, so the
    // test needs no lock. Equal addresses prove that every thread gets the same object.
    const VyraColor* seen[2] = {};
    std::thread first([&] { seen[0] = &surface3(); });
    std::thread second([&] { seen[1] = &surface3(); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &surface3());
}

TEST(VyraAppIdentity, CatalogueKeepsItsPositions) {
    const auto& cases = allCases(host::Tag<VyraAppIdentity>{});
    ASSERT_EQ(cases.size(), 75u);
    // Spot checks across the list: an identity inserted or removed ahead of one of these moves it
    // and fails here.
    const std::pair<VyraAppIdentity, std::size_t> named[] = {
        {VyraAppIdentity::prellin, 16}, {VyraAppIdentity::dunmar, 17}, {VyraAppIdentity::orlenz, 36},
        {VyraAppIdentity::tavlen, 37},  {VyraAppIdentity::kestrin, 44}, {VyraAppIdentity::sorvel, 45},
        {VyraAppIdentity::brakka, 46},  {VyraAppIdentity::ferrow, 66},  {VyraAppIdentity::pelorin, 71},
        {VyraAppIdentity::drevon, 72},
    };
    for (const auto& [app, at] : named) EXPECT_EQ(cases[at], app) << rawValue(app);
    // Collects the raw names; 75 distinct ones at the end mean that no two identities share a
    // name.
    std::set<std::string_view> raws;
    for (const auto app : cases) {
        const auto raw = rawValue(app);
        EXPECT_TRUE(!raw.empty() && raw.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == raw.npos) << raw;
        EXPECT_EQ(fromRawValue(host::Tag<VyraAppIdentity>{}, raw), app);
        raws.insert(raw);
    }
    EXPECT_EQ(raws.size(), 75u);
    EXPECT_EQ(position(vyra::vyraAppIdentityVelmira), 50u);
    EXPECT_EQ(host::encodeJson(VyraAppIdentity::drevon), "\"drevon\"");
    EXPECT_EQ(fromRawValue(host::Tag<VyraAppIdentity>{}, "Drevon"), std::nullopt);
}

TEST(VyraAppIdentity, ResolvesNamesIdentifiersAndAliases) {
    // Capitals, surrounding blanks, a trailing dot, and a no-break space with a trademark sign do
    // not matter. Added words are dropped only in some cases: "calvent-pro" resolves, while
    // "drevon-2" does not. "Velmira" is an alias that leads to another identity.
    const std::pair<const char*, std::optional<VyraAppIdentity>> cases[] = {
        {"com.brantovel.drevon", VyraAppIdentity::drevon},
        {"Drevon", VyraAppIdentity::drevon},
        {"com.brantovel.drevon.", VyraAppIdentity::drevon},
        {" DREVON ", VyraAppIdentity::drevon},
        {"Drevon.app", std::nullopt},
        {"drevon-2", std::nullopt},
        {"", std::nullopt},
        {"...", std::nullopt},
        {"com.brantovel.Ferrow", VyraAppIdentity::ferrow},
        {"Velmira", VyraAppIdentity::selvyn},
        {"Calvent Studio", VyraAppIdentity::calvent},
        {"com.brantovel.calvent-pro", VyraAppIdentity::calvent},
        {"Brisko Classic", VyraAppIdentity::brisko},
        {"jastel_notes", VyraAppIdentity::jastel},
        {"Pelorin\u00A0\u2122", VyraAppIdentity::pelorin},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(resolution::resolve(name), expected) << name;
}

TEST(VyraAppIdentity, RunningApplicationTriesIdentifierThenNamesThenProcess) {
    testsupport::TempDir dir;
    const auto displayNamed = testsupport::bundleWithInfo(
        dir, "<key>CFBundleIdentifier</key><string>org.example.viewer</string>"
             "<key>CFBundleDisplayName</key><string>Ferrow</string><key>CFBundleName</key><string>Drevon</string>");
    // The identifier is unknown, so the names decide. The display name wins over both the bundle
    // name and the process name, which would each give drevon.
    EXPECT_EQ(resolution::running(displayNamed, "drevon"), VyraAppIdentity::ferrow);

    testsupport::TempDir other;
    const auto unnamed =
        testsupport::bundleWithInfo(other, "<key>CFBundleIdentifier</key><string>org.example.viewer</string>");
    // With neither a known identifier nor any name in the bundle, the process name is the last
    // resort.
    EXPECT_EQ(resolution::running(unnamed, "pelorin"), VyraAppIdentity::pelorin);
    // Without a bundle and with an unknown process name the answer is empty, not a default
    // identity.
    EXPECT_EQ(resolution::running(std::nullopt, "VyraKitUITests"), std::nullopt);
}

}  // namespace
