/*
 * Checks how a controller's property dictionary becomes a NAND description, and how that and the
 * drive's capabilities turn into short labels and JSON. characteristics() supplies a full
 * dictionary and nand() its parsed form; several tests take one of them and change single keys or
 * fields. A value of an unexpected kind reads as missing, and missing values either give fallback
 * words or drop out of the summary.
 */
#include <gtest/gtest.h>

#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using drevon::AppleNANDArchitecture;
using drevon::DriveHardwareCapabilities;
using host::PropDictionary;
using host::PropValue;

// As an Apple SSD controller publishes it.
PropDictionary characteristics() {
    // The vendor carries stray blanks that parsing must trim. The die total is the sum over
    // dies-per-bus, 4 + 4 + 4 + 4 = 16, and is not multiplied by num-bus.
    return PropDictionary{
        {"vendor-name", " SK hynix \n"},
        {"nand-marketing-name", "H27Q1T8YEB9R 3D TLC"},
        {"default-bits-per-cell", 3},
        {"chip-id", "0x8103"},
        {"msp-version", "1161.100.23"},
        {"num-bus", 8},
        {"dies-per-bus", PropValue::Array{4, 4, 4, 4}},
        {"page-size", 16384},
        {"Preferred IO Size", 131072},
        {"pages-per-block-slc", 768},
        {"pages-per-block-mlc", 2304},
        {"Encryption Type", "AES-XTS"},
        {"package_blocks_at_EOL", 5120},
    };
}

// Dereferences without a check, which holds only while characteristics() keeps a key that
// describes the NAND.
AppleNANDArchitecture nand() { return *AppleNANDArchitecture::parse("AppleANS3NVMeController", characteristics()); }

TEST(AppleNANDArchitecture, ParsesPublishedCharacteristics) {
    const auto n = nand();
    EXPECT_EQ(n.controllerClass, "AppleANS3NVMeController");
    EXPECT_EQ(n.nandVendor, "SK hynix");
    EXPECT_EQ(n.bitsPerCell, 3);
    EXPECT_EQ(n.totalDieCount, 16);
    EXPECT_EQ(n.preferredIOSizeBytes, 131072);
    EXPECT_EQ(n.eolBlockBudget, 5120);
    EXPECT_EQ(n.shortSummary(), "SK Hynix 3D TLC (3-bit) \u00B7 8ch \u00D7 16 Dies \u00B7 16 KiB Page \u00B7 AES-XTS");
}

TEST(AppleNANDArchitecture, ExistsOnlyWhenTheNANDIsDescribed) {
    // Encryption and chip id alone do not describe the NAND, so parse gives no result until
    // page-size joins them.
    PropDictionary sparse{{"Encryption Type", "AES-XTS"}, {"chip-id", "0x8103"}};
    EXPECT_FALSE(AppleNANDArchitecture::parse("AppleNVMeController", sparse));
    sparse["page-size"] = 16384;
    const auto n = AppleNANDArchitecture::parse("AppleNVMeController", sparse);
    ASSERT_TRUE(n);
    // The vendor falls back to "Apple NAND" and the cell type to "NAND", hence the doubled word;
    // the channel part is left out.
    EXPECT_EQ(n->shortSummary(), "Apple NAND NAND \u00B7 16 KiB Page \u00B7 AES-XTS");

    for (const auto& [key, value] : std::vector<std::pair<std::string, PropValue>>{
             {"vendor-name", "Kioxia"}, {"nand-marketing-name", "BiCS5"}, {"num-bus", 4}}) {
        EXPECT_TRUE(AppleNANDArchitecture::parse("AppleNVMeController", {{key, value}})) << key;
    }
    EXPECT_FALSE(AppleNANDArchitecture::parse("AppleNVMeController", {{"num-bus", 0}, {"vendor-name", "  "}}));
}

TEST(AppleNANDArchitecture, ReadersTreatUnexpectedKindsAsMissing) {
    // One dictionary is changed step by step, so later checks build on earlier edits; a marketing
    // name and a page size stay in it, which keeps the dereferenced results present.
    auto c = characteristics();
    // A bit count of 0 is passed over, and cell-type supplies the 3.
    c["default-bits-per-cell"] = 0;
    c["cell-type"] = 3;
    EXPECT_EQ(AppleNANDArchitecture::parse("x", c)->cellTypeLabel(), "3D TLC (3-bit)");
    c.erase("default-bits-per-cell");
    c.erase("cell-type");
    // With no bit count the label comes from the name, where TLC wins over QLC whatever the case,
    // and the "(3-bit)" part is dropped.
    c["nand-marketing-name"] = "qlc and tlc";
    EXPECT_EQ(AppleNANDArchitecture::parse("x", c)->bitsPerCell, 0);
    EXPECT_EQ(AppleNANDArchitecture::parse("x", c)->cellTypeLabel(), "3D TLC");

    c["vendor-name"] = PropValue::Data{0x53, 0x4B};
    EXPECT_EQ(AppleNANDArchitecture::parse("x", c)->formattedVendorName(), "Apple NAND");

    // One text entry voids the whole sum: the total is 0, not 4.
    c["dies-per-bus"] = PropValue::Array{4, "4"};
    EXPECT_EQ(AppleNANDArchitecture::parse("x", c)->totalDieCount, 0);
    c["num-bus"] = "8";
    c["page-size"] = 16384.9;  // a real truncates toward zero
    EXPECT_EQ(AppleNANDArchitecture::parse("x", c)->channelCount, 0);
    EXPECT_EQ(AppleNANDArchitecture::parse("x", c)->pageSizeBytes, 16384);
}

TEST(AppleNANDArchitecture, LabelRules) {
    auto n = nand();
    // Matching ignores case, and Kioxia takes precedence over Toshiba, or the first row would get
    // the combined label. An unknown vendor is only trimmed.
    const std::pair<const char*, const char*> vendors[] = {
        {"TOSHIBA KIOXIA", "Kioxia"}, {"Toshiba", "Toshiba / Kioxia"}, {"sandisk", "SanDisk / WD"},
        {"WD Blue", "SanDisk / WD"},  {"Micron", "Micron"},            {"  Yangtze  ", "Yangtze"},
        {"", "Apple NAND"}};
    for (const auto& [vendor, name] : vendors) {
        n.nandVendor = vendor;
        EXPECT_EQ(n.formattedVendorName(), name) << vendor;
    }

    n.nandVendor = "Samsung";
    n.bitsPerCell = 0;
    n.nandMarketingName = "V-NAND";
    // Without dies the channel part takes its long form, and whole-number division turns 512 /
    // 1024 into 0 KiB.
    n.totalDieCount = 0;
    n.pageSizeBytes = 512;
    n.hardwareEncryption.clear();
    EXPECT_EQ(n.shortSummary(), "Samsung NAND \u00B7 8 Channels \u00B7 0 KiB Page");
}

TEST(DriveHardwareCapabilities, GeometrySchemeAndBadgeLabels) {
    DriveHardwareCapabilities caps;
    // Each row is physical, then logical size. A missing physical size leaves the logical one to
    // speak, and only a physical size above the logical one is labelled 512e.
    const std::tuple<std::int64_t, std::int64_t, const char*> geometries[] = {
        {512, 512, "512 B"},    {4096, 4096, "4Kn (4096 B)"}, {4096, 512, "512e (512/4096 B)"},
        {0, 0, "\u2014"},       {0, 512, "512 B"},            {512, 4096, "512 B"}};
    for (const auto& [physical, logical, label] : geometries) {
        caps.physicalBlockSizeBytes = physical;
        caps.logicalBlockSizeBytes = logical;
        EXPECT_EQ(caps.sectorGeometryLabel(), label) << physical << "/" << logical;
    }

    const std::pair<const char*, const char*> schemes[] = {{"GUID_partition_scheme", "GPT"},
                                                           {"FDisk_partition_scheme", "MBR"},
                                                           {"Apple_partition_scheme", "APM"},
                                                           {"", "\u2014"},
                                                           {"Unpartitioned", "Unpartitioned"}};
    for (const auto& [scheme, label] : schemes) {
        caps.partitionScheme = scheme;
        EXPECT_EQ(caps.partitionSchemeShortLabel(), label) << scheme;
    }

    EXPECT_TRUE(caps.activeFeatureBadges().empty());
    caps.supportsUnmapTrim = true;
    caps.supportsQueuedFlush = false;
    caps.supportsIOPriority = true;
    caps.nvmeRevision = "1.4";
    EXPECT_EQ(caps.activeFeatureBadges(), (std::vector<std::string>{"TRIM / UNMAP", "I/O Priority", "NVMe 1.4"}));
}

TEST(DriveHardwareCapabilities, JsonOmitsAbsentFlagsAndRequiresTheRest) {
    DriveHardwareCapabilities caps{.physicalBlockSizeBytes = 4096,
                                   .logicalBlockSizeBytes = 4096,
                                   .partitionScheme = "GUID_partition_scheme",
                                   .interconnect = "Apple Fabric",
                                   .nvmeRevision = "1.4",
                                   .supportsUnmapTrim = std::nullopt,
                                   .supportsQueuedFlush = std::nullopt,
                                   .supportsWriteBarrier = std::nullopt,
                                   .supportsIOPriority = std::nullopt,
                                   .isWritable = true,
                                   .nandArchitecture = std::nullopt};
    auto json = host::parseJson(host::encodeJson(caps));
    // Six keys: two block sizes, scheme, interconnect, revision and isWritable; the four unset
    // flags and the NAND part are absent.
    EXPECT_EQ(json.size(), 6u);
    EXPECT_EQ(host::decodeJson<DriveHardwareCapabilities>(json.dump()), caps);

    caps.nandArchitecture = nand();
    // False must be written out, since a dropped key would read back as unset and compare unequal.
    caps.supportsQueuedFlush = false;
    EXPECT_EQ(host::decodeJson<DriveHardwareCapabilities>(host::encodeJson(caps)), caps);

    json.erase("isWritable");
    EXPECT_THROW(host::decodeJson<DriveHardwareCapabilities>(json.dump()), host::JsonDecodeError);
}

}  // namespace
