/*
 * Checks that a partition's type code, MBR hex or GPT GUID, gives the expected content name,
 * whether hex digits are padded or capitalised.
 */
#include <gtest/gtest.h>

#include "HostPlatform/DiskUtility/DiskContentNames.hpp"

namespace {

TEST(PartitionContent, TypeCodesInEveryWrittenFormAndTheFallbacks) {
    const struct {
        const char* type;
        // Only a fallback: 0x9 yields this text, while 0xC ignores it for DOS_FAT_32.
        const char* typeName;
        // With no known code and no type name, the code itself in capitals, prefix included: 0xda
        // gives 0XDA.
        const char* content;
    } cases[] = {
        {"0x0c", "", "DOS_FAT_32"},
        {"0xc", "", "DOS_FAT_32"},  // as udev writes it
        {"0xC", "W95 FAT32 (LBA)", "DOS_FAT_32"},
        {"0x7", "", "Windows_NTFS"},
        {"0xEF", "", "EFI"},
        {"C12A7328-F81F-11D2-BA4B-00A0C93EC93B", "", "EFI"},
        {"0x9", "AIX bootable", "AIX bootable"},
        {"0xda", "", "0XDA"},
    };
    for (const auto& c : cases) EXPECT_EQ(host::partitionContent(c.type, c.typeName), c.content) << c.type;
}

}  // namespace
