/*
 * Tests how a supported language is found from locale tags, the environment, the stored preference
 * and JSON, and how a change is stored and announced. Most tests first set up a language
 * environment of their own, so the system language they fall back to is known. A choice goes
 * through setCurrent or setFollowSystem, which write the preference and post a notification that
 * the tests collect in a list. The order of that list is checked along with what was stored.
 */
#include <gtest/gtest.h>

#include <any>
#include <system_error>
#include <vector>

#include "HostPlatform/JsonCodec.hpp"
#include "LanguageTestSupport.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Localization/SystemPreferredLanguages.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra {
// Readable failure messages.
void PrintTo(VyraLanguage language, std::ostream* out) { *out << language.rawValue(); }
}  // namespace vyra

namespace {

using vyra::VyraLanguage;
using kittest::ScopedLanguageEnvironment;

TEST(VyraLanguage, MatchesPlatformLocaleTags) {
    // No expected value means that the tag names no supported language.
    struct Case {
        const char* tag;
        std::optional<VyraLanguage> expected;
    };
    // Case, the kind of separator, surrounding blanks and a leading separator make no difference.
    // For Chinese, Hong Kong leads to the traditional script even with Hans in the tag, while Hant
    // holds even with CN. Portuguese is Brazilian unless the region is PT, so pt-AO gives ptBR.
    // Old codes such as iw and in map to he and id, and fil is not cut down to a shorter code.
    const std::vector<Case> cases = {
        {"en_GB", VyraLanguage::en},      {"EN", VyraLanguage::en},          {"pt_br", VyraLanguage::ptBR},
        {"ZH-HANS", VyraLanguage::zhHans}, {"pt", VyraLanguage::ptBR},       {"pt-PT", VyraLanguage::ptPT},
        {"pt-pt-x", VyraLanguage::ptPT},  {"pt-AO", VyraLanguage::ptBR},     {"zh", VyraLanguage::zhHans},
        {"zh-CN", VyraLanguage::zhHans},  {"zh-TW", VyraLanguage::zhHant},   {"zh-HK", VyraLanguage::zhHant},
        {"zh-MO", VyraLanguage::zhHant},  {"zh-Hant-CN", VyraLanguage::zhHant}, {"zh-Hans-HK", VyraLanguage::zhHant},
        {"no-NO", VyraLanguage::nb},      {"nn", VyraLanguage::nb},          {"nb", VyraLanguage::nb},
        {"iw-IL", VyraLanguage::he},      {"in", VyraLanguage::id},          {" DE \n", VyraLanguage::de},
        {"-fr-CA", VyraLanguage::fr},     {"fil", std::nullopt},             {"", std::nullopt},
        {" \t", std::nullopt},            {"zz-ZZ", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VyraLanguage::match(c.tag), c.expected) << "tag \"" << c.tag << "\"";
    }
}

// A display name is the language's own name followed by the English one, but English appears once
// since both are the same. Short codes drop the variant for ptBR and zhHans, which are also the
// fallback parents of ptPT and zhHant.
TEST(VyraLanguage, DerivedNamesAndCodes) {
    EXPECT_EQ(VyraLanguage(VyraLanguage::en).displayName(), "English");
    EXPECT_EQ(VyraLanguage(VyraLanguage::ja).displayName(), "日本語 (Japanese)");
    EXPECT_EQ(VyraLanguage(VyraLanguage::de).displayName(), "Deutsch (German)");
    EXPECT_EQ(VyraLanguage(VyraLanguage::ptBR).shortCode(), "PT");
    EXPECT_EQ(VyraLanguage(VyraLanguage::ptPT).shortCode(), "PT-PT");
    EXPECT_EQ(VyraLanguage(VyraLanguage::zhHans).shortCode(), "ZH");
    EXPECT_EQ(VyraLanguage(VyraLanguage::zhHant).shortCode(), "ZH-TW");
    EXPECT_EQ(VyraLanguage(VyraLanguage::uk).shortCode(), "UK");
    EXPECT_EQ(VyraLanguage(VyraLanguage::ptPT).fallbackParent(), VyraLanguage::ptBR);
    EXPECT_EQ(VyraLanguage(VyraLanguage::zhHant).fallbackParent(), VyraLanguage::zhHans);
    EXPECT_EQ(VyraLanguage(VyraLanguage::de).fallbackParent(), std::nullopt);

    std::vector<std::string_view> rightToLeft;
    for (const VyraLanguage language : VyraLanguage::allCases()) {
        if (language.isRTL()) rightToLeft.push_back(language.rawValue());
        // Each raw value has to lead back to its own language, because that is the form in which a
        // choice is stored.
        EXPECT_EQ(VyraLanguage::fromRawValue(language.rawValue()), language);
    }
    EXPECT_EQ(rightToLeft, (std::vector<std::string_view>{"ar", "fa", "he"}));
}

TEST(VyraLanguage, SortsByEnglishName) {
    const auto sorted = VyraLanguage::sortedCases();
    // Stops the test on a wrong size, since the next line takes the first six elements.
    ASSERT_EQ(sorted.size(), VyraLanguage::caseCount);
    const std::vector<VyraLanguage> head(sorted.begin(), sorted.begin() + 6);
    // Both Chinese variants follow Catalan because they sort as "Chinese". Sorted by code, zh
    // would stand at the end, where Vietnamese is expected.
    EXPECT_EQ(head, (std::vector<VyraLanguage>{VyraLanguage::ar, VyraLanguage::az, VyraLanguage::bg, VyraLanguage::ca,
                                                VyraLanguage::zhHans, VyraLanguage::zhHant}));
    EXPECT_EQ(sorted.back(), VyraLanguage::vi);
}

TEST(VyraLanguage, SystemLanguagesComeFromTheEnvironment) {
    ScopedLanguageEnvironment environment("tr_TR.UTF-8");
    {
        testsupport::ScopedEnv list("LANGUAGE", "fil:pt_PT@euro:de");
        // The LANGUAGE list is split at its colons and comes before the locale. Encoding and
        // modifier are cut, so pt_PT@euro becomes pt_PT and tr_TR.UTF-8 becomes tr_TR.
        EXPECT_EQ(vyra::systemPreferredLanguages(), (std::vector<std::string>{"fil", "pt_PT", "de", "tr_TR"}));
        // fil is skipped as unsupported, so the second entry decides.
        EXPECT_EQ(VyraLanguage::systemResolved(), VyraLanguage::ptPT);
    }
    {
        // LC_ALL overrides LANG, and the C locale names no language. The list is then empty and
        // English is the last resort.
        testsupport::ScopedEnv all("LC_ALL", "C");
        EXPECT_TRUE(vyra::systemPreferredLanguages().empty());
        EXPECT_EQ(VyraLanguage::systemResolved(), VyraLanguage::en);
    }
    EXPECT_EQ(VyraLanguage::systemResolved(), VyraLanguage::tr);
}

TEST(VyraLanguage, CurrentFollowsTheStoredPreference) {
    ScopedLanguageEnvironment environment("fr_FR.UTF-8");
    EXPECT_EQ(VyraLanguage::storedPreferenceCode(), "system");
    EXPECT_TRUE(VyraLanguage::isFollowingSystem());
    EXPECT_EQ(VyraLanguage::current(), VyraLanguage::fr);

    struct Case {
        const char* stored;
        VyraLanguage expected;
        bool followsSystem;
    };
    // A stored value is trimmed and matched like a tag, and a blank one counts as "system". The
    // unknown code xx also yields the system language, but it is not reported as following the
    // system.
    const std::vector<Case> cases = {
        {"  tr\n", VyraLanguage::tr, false},
        {"SYSTEM", VyraLanguage::fr, true},
        {"xx", VyraLanguage::fr, false},
        {"pt_BR", VyraLanguage::ptBR, false},
        {" \n", VyraLanguage::fr, true},
    };
    for (const auto& c : cases) {
        ScopedLanguageEnvironment::storePreference(c.stored);
        EXPECT_EQ(VyraLanguage::current(), c.expected) << "stored \"" << c.stored << "\"";
        EXPECT_EQ(VyraLanguage::isFollowingSystem(), c.followsSystem) << "stored \"" << c.stored << "\"";
    }

    // A locale with an unknown region and extra parts still resolves by its language, here es,
    // once the unsupported fil has been passed over.
    testsupport::ScopedEnv noSystemLanguage("LANG", "es_XX_unknown-zz");
    testsupport::ScopedEnv unsupported("LANGUAGE", "fil");
    ScopedLanguageEnvironment::storePreference("xx");
    EXPECT_EQ(VyraLanguage::current(), VyraLanguage::es);
    testsupport::ScopedEnv nothing("LANG", "C");
    // The environment changed but the preference did not, so the change is signalled by hand
    // before the language is read again.
    ScopedLanguageEnvironment::languageChangedElsewhere();
    EXPECT_EQ(VyraLanguage::current(), VyraLanguage::en);
}

TEST(VyraLanguage, ChangesAreStoredAndAnnounced) {
    ScopedLanguageEnvironment environment("de_DE.UTF-8");
    std::vector<VyraLanguage> announced;
    auto observation = host::NotificationCenter::shared().addObserver(
        std::string(vyra::vyraLanguageDidChange), [&](const host::Notification& note) {
            // The pointer form of any_cast gives null for another type instead of throwing, so a
            // wrong payload shows up as a missing entry in the list.
            if (const auto* language = std::any_cast<VyraLanguage>(&note.object)) announced.push_back(*language);
        });

    VyraLanguage::setCurrent(VyraLanguage::ja);
    EXPECT_EQ(ScopedLanguageEnvironment::storedPreference(), "ja");
    EXPECT_EQ(VyraLanguage::current(), VyraLanguage::ja);
    EXPECT_EQ(vyra::VyraLanguageSelection::current(), vyra::VyraLanguageSelection::explicitLanguage(VyraLanguage::ja));

    VyraLanguage::setFollowSystem();
    EXPECT_EQ(ScopedLanguageEnvironment::storedPreference(), "system");
    EXPECT_EQ(VyraLanguage::current(), VyraLanguage::de);
    EXPECT_EQ(vyra::VyraLanguageSelection::current(), vyra::VyraLanguageSelection::system());
    EXPECT_EQ(vyra::VyraLanguageSelection::system().resolvedLanguage(), VyraLanguage::de);

    // Following the system announces the language it resolves to, German here, so observers need
    // not resolve it themselves.
    EXPECT_EQ(announced, (std::vector<VyraLanguage>{VyraLanguage::ja, VyraLanguage::de}));
}

TEST(VyraLanguage, AChoiceThatCannotBeStoredHoldsForTheRunAndSaysWhy) {
    ScopedLanguageEnvironment environment("fr_FR.UTF-8");
    std::vector<VyraLanguage> announced;
    auto observation = host::NotificationCenter::shared().addObserver(
        std::string(vyra::vyraLanguageDidChange), [&](const host::Notification& note) {
            if (const auto* language = std::any_cast<VyraLanguage>(&note.object)) announced.push_back(*language);
        });
    {
        // A config folder that is a file: nothing can be stored.
        testsupport::TempDir folder("vyra-config");
        // Creating anything below a plain file fails with the not-a-directory error, whose message
        // is the reason expected below.
        testsupport::writeFile(folder / "not-a-folder", "");
        testsupport::ScopedEnv config("XDG_CONFIG_HOME", (folder / "not-a-folder").string());
        const auto reason = std::make_error_code(std::errc::not_a_directory).message();

        // The failure is not thrown to the caller. The choice takes effect for the run, and the
        // reason can be asked for afterwards.
        EXPECT_NO_THROW(VyraLanguage::setCurrent(VyraLanguage::de));
        EXPECT_EQ(VyraLanguage::current(), VyraLanguage::de);
        EXPECT_FALSE(VyraLanguage::isFollowingSystem());
        EXPECT_EQ(VyraLanguage::unkeptPreferenceReason(), reason);

        EXPECT_NO_THROW(VyraLanguage::setFollowSystem());
        EXPECT_EQ(VyraLanguage::current(), VyraLanguage::fr);
        EXPECT_TRUE(VyraLanguage::isFollowingSystem());
        EXPECT_EQ(VyraLanguage::unkeptPreferenceReason(), reason);
    }
    // Both changes were announced although neither could be stored.
    EXPECT_EQ(announced, (std::vector<VyraLanguage>{VyraLanguage::de, VyraLanguage::fr}));

    // Once the store takes a choice again, the stored preference is the one in effect.
    VyraLanguage::setCurrent(VyraLanguage::ja);
    // The config folder is back to the one before the block, so the write succeeds and clears the
    // reason.
    EXPECT_EQ(VyraLanguage::unkeptPreferenceReason(), std::nullopt);
    EXPECT_EQ(ScopedLanguageEnvironment::storedPreference(), "ja");
    // A preference written from outside is taken up again, which would fail if the choice held for
    // the run still stood in front of the store.
    ScopedLanguageEnvironment::storePreference("it");
    EXPECT_EQ(VyraLanguage::current(), VyraLanguage::it);
}

TEST(VyraLanguage, FollowingTheSystemSuppressesPersistenceWhileTheBodyRuns) {
    ScopedLanguageEnvironment environment("fr_FR.UTF-8");
    VyraLanguage::setCurrent(VyraLanguage::ko);
    std::vector<VyraLanguage> announced;
    auto observation = host::NotificationCenter::shared().addObserver(
        std::string(vyra::vyraLanguageDidChange), [&](const host::Notification& note) {
            if (const auto* language = std::any_cast<VyraLanguage>(&note.object)) announced.push_back(*language);
        });

    // "system" is stored and French announced before the body runs. The body's setCurrent then
    // announces German, but the stored value stays "system".
    VyraLanguage::applyFollowSystem([] {
        VyraLanguage::setCurrent(VyraLanguage::de);
        EXPECT_EQ(ScopedLanguageEnvironment::storedPreference(), "system");
    });
    EXPECT_EQ(announced, (std::vector<VyraLanguage>{VyraLanguage::fr, VyraLanguage::de}));

    // The same language as in the body, now stored, because the suppression ended with the call.
    VyraLanguage::setCurrent(VyraLanguage::de);
    EXPECT_EQ(ScopedLanguageEnvironment::storedPreference(), "de");

    // A failing body still ends the suppression.
    EXPECT_THROW(VyraLanguage::applyFollowSystem([] { throw std::runtime_error("menu failed"); }), std::runtime_error);
    VyraLanguage::setCurrent(VyraLanguage::it);
    EXPECT_EQ(ScopedLanguageEnvironment::storedPreference(), "it");
}

// Writing gives the exact code. Reading does not throw for the values below, but takes the system
// language when it finds no supported one.
TEST(VyraLanguage, JsonIsTheCodeAndReadingIsTolerant) {
    ScopedLanguageEnvironment environment("nl_NL.UTF-8");
    EXPECT_EQ(host::encodeJson(VyraLanguage(VyraLanguage::zhHant), host::JsonStyle::compact), "\"zh-Hant\"");
    struct Case {
        const char* json;
        VyraLanguage expected;
    };
    // Tags are matched as loosely as elsewhere, so pt_BR and a padded de are found. Empty text,
    // "System", an unknown code, a number and null all end at Dutch, the language of this
    // environment.
    const std::vector<Case> cases = {
        {"\"pt-BR\"", VyraLanguage::ptBR}, {"\"pt_BR\"", VyraLanguage::ptBR}, {"\" de \"", VyraLanguage::de},
        {"\"\"", VyraLanguage::nl},        {"\"System\"", VyraLanguage::nl},  {"\"xx\"", VyraLanguage::nl},
        {"42", VyraLanguage::nl},          {"null", VyraLanguage::nl},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::decodeJson<VyraLanguage>(c.json), c.expected) << c.json;
    }
}

}  // namespace
