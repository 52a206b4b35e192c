/*
 * Checks how FerrowSettings limits the benchmark size and survives a round trip through the user
 * defaults. store() plants raw text under the settings key, so that load() meets documents save()
 * would not write. The load test clears the key first and last, because that store is shared with
 * other code in the process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FerrowCore/Models/FerrowSettings.hpp"
#include "HostPlatform/UserDefaults.hpp"

namespace {

using ferrow::FerrowSettings;

// Has to equal the key that load() reads, or the planted documents would go unnoticed.
constexpr auto key = "com.brantovel.ferrow.settings.v1";

void store(const std::string& text) {
    host::UserDefaults::standard().setData(key, std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(FerrowSettings, ConstructorClampsTheBenchmarkSize) {
    EXPECT_EQ(FerrowSettings(false, false, false, true, true, true, 8).defaultBenchmarkSizeMB, 32);
    EXPECT_EQ(FerrowSettings(false, false, false, true, true, true, 10'000).defaultBenchmarkSizeMB, 4096);
    EXPECT_EQ(FerrowSettings(false, false, false, true, true, true, 512).defaultBenchmarkSizeMB, 512);
}

TEST(FerrowSettings, SavedSettingsLoadBackAndBadDocumentsGiveTheDefaults) {
    host::UserDefaults::standard().remove(key);
    EXPECT_EQ(FerrowSettings::load(), FerrowSettings{});

    const FerrowSettings changed(true, true, true, false, false, false, 1024);
    changed.save();
    EXPECT_EQ(FerrowSettings::load(), changed);

    // Only defaultBenchmarkSizeMB is missing, yet the flags that are present are dropped too: a
    // document loads whole or not at all.
    store(R"({"hideDockIcon":true,"startInMenuBarOnly":true,"autoEjectBeforeSleep":true,)"
          R"("showInternalDisks":false,"showDiskImages":false,"warnOnNTFSReadOnly":false})");
    EXPECT_EQ(FerrowSettings::load(), FerrowSettings{});

    store("not json");
    EXPECT_EQ(FerrowSettings::load(), FerrowSettings{});

    store(R"({"hideDockIcon":false,"startInMenuBarOnly":false,"autoEjectBeforeSleep":false,)"
          R"("showInternalDisks":true,"showDiskImages":true,"warnOnNTFSReadOnly":true,"defaultBenchmarkSizeMB":8})");
    // Loading does not clamp: 8 comes back as stored, though the constructor would raise it to 32.
    EXPECT_EQ(FerrowSettings::load().defaultBenchmarkSizeMB, 8);
    host::UserDefaults::standard().remove(key);
}

}  // namespace
