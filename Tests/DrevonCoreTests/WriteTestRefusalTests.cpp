// The write tests refuse a folder on a read-only volume or in memory before they write, in words that say which, in
// the interface language (the command line keeps English).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DrevonCore/Engine/CapacityIntegrityTester.hpp"
#include "DrevonCore/Engine/SustainedCacheProfiler.hpp"
#include "FakeVolumeInfo.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::FakeVolumeInfo;

// With 4096 MiB free, far above the sizes asked for below, a refusal can come only from the type
// or the read-only flag.
std::shared_ptr<FakeVolumeInfo> volume(const char* type, bool readOnly) {
    host::VolumeInfo info;
    info.availableBytes = 4096LL << 20;
    info.fileSystemType = type;
    info.readOnly = readOnly;
    return std::make_shared<FakeVolumeInfo>(info);
}

// The English and the interface-language words of the refusal; what the run wrote must be nothing.
struct Said {
    std::string english, turkish;
};

// Runs with Turkish as the interface language, so one error shows both that what() stays English
// and that the localized words follow the setting. The localized text is taken inside the handler,
// before the earlier language is put back.
Said refusalOf(const std::function<void()>& run, const std::function<std::string(const std::exception&)>& localized) {
    const auto before = vyra::VyraLanguage::current();
    vyra::VyraLanguage::setCurrent(vyra::VyraLanguage::tr);
    Said said;
    try {
        run();
        // ADD_FAILURE records the failure and goes on, so the language is still restored when the
        // run does not throw.
        ADD_FAILURE() << "no refusal";
    } catch (const std::exception& error) {
        said = {error.what(), localized(error)};
    }
    vyra::VyraLanguage::setCurrent(before);
    return said;
}

TEST(WriteTestRefusal, AReadOnlyOrMemoryFolderIsRefusedInWords) {
    struct Case {
        const char* type;
        bool readOnly;
        std::string capacityEN, capacityTR, cliffEN, cliffTR;  // the words after the folder's path
    };
    // Each row has one reason to be refused: ext4 for the read-only flag alone, tmpfs for its type
    // alone, since it is marked writable.
    const Case cases[] = {
        {"ext4", true, " is read-only; choose a writable volume or folder.",
         " salt-okunur; yazılabilir bir birim veya klasör seçin.",
         " is on a read-only file system; choose a folder on a writable volume.",
         " salt-okunur bir dosya sisteminde; yazılabilir bir birimde bir klasör seçin."},
        {"tmpfs", false,
         " is in memory (tmpfs), not on a medium: nothing written there could be read back from a drive. Choose a "
         "folder on the drive to test.",
         " bellekte (tmpfs), bir ortamda değil: oraya yazılan hiçbir şey bir sürücüden geri okunamaz. Test edilecek "
         "sürücüde bir klasör seçin.",
         " is in memory (tmpfs), not on a disk: it has no write cache to profile. Choose a folder on the drive to "
         "test.",
         " bellekte (tmpfs), bir diskte değil: ölçülecek bir yazma önbelleği yok. Test edilecek sürücüde bir klasör "
         "seçin."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The folder is a real one and only the fake volume info calls it read-only or in memory,
        // so the emptiness check at the end means something.
        testsupport::TempDir target;
        const auto path = target.path().string();
        const auto capacity = refusalOf(
            [&] {
                drevon::CapacityIntegrityTester(volume(c.type, c.readOnly))
                    .runIntegrityVerification(target.path(), "Stick", 4, [] { return false; }, nullptr);
            },
            [](const std::exception& e) {
                // A cast to a reference throws std::bad_cast for another error type, so a failure
                // of a different kind cannot pass as the refusal.
                return dynamic_cast<const drevon::CapacityVerifyError&>(e).localizedDescription();
            });
        // Only the English read-only message opens with a word before the path: "Target <path> is
        // read-only; ..." for ext4, but "<path> is in memory (tmpfs), ..." for tmpfs.
        EXPECT_EQ(capacity.english, (c.readOnly ? "Target " : "") + path + c.capacityEN);
        EXPECT_EQ(capacity.turkish, path + c.capacityTR);
        const auto cliff = refusalOf(
            [&] {
                // The telemetry source returns an empty list, so the refusal has to come without
                // any drive readings.
                drevon::SustainedCacheProfiler([] { return std::vector<drevon::NVMeExtendedTelemetry>{}; },
                                               volume(c.type, c.readOnly))
                    .runProfile(target.path(), "Fast", std::nullopt, 64, 16, [] { return false; }, nullptr);
            },
            [](const std::exception& e) {
                return dynamic_cast<const drevon::ProfilerError&>(e).localizedDescription();
            });
        EXPECT_EQ(cliff.english, path + c.cliffEN);
        EXPECT_EQ(cliff.turkish, path + c.cliffTR);
        // Looked at after both runs, so a file left by either one fails the case.
        EXPECT_TRUE(fs::is_empty(target.path()));
    }
}

}  // namespace
