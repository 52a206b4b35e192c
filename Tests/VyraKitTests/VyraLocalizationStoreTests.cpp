/*
 * Checks how a text is looked up: custom overrides come first, then language packs from the search
 * folders, then the texts the caller passed in. The tests write small packs into temporary
 * folders, build a store over them and compare what resolve() returns. Packs stay loaded once
 * read, so a changed file shows only after a reload or a folder registration. The last test covers
 * the JSON form of a pack by itself.
 */
#include <gtest/gtest.h>

#include <system_error>

#include "HostPlatform/JsonCodec.hpp"
#include "LzfseTestEncoder.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Localization/VyraLocalizationPack.hpp"
#include "VyraKit/Localization/VyraLocalizationStore.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "VyraKit/System/LzfseDecoder.hpp"

namespace {

using vyra::VyraLanguage;
using vyra::VyraLocalizationStore;
namespace fs = std::filesystem;

// Building the string from a pair of iterators keeps zero bytes, which compressed data may
// contain.
void writeBytes(const fs::path& file, const lzfsetest::Bytes& bytes) {
    testsupport::writeFile(file, std::string(bytes.begin(), bytes.end()));
}

// Makes a complete stream from one compressed block and the end marker.
lzfsetest::Bytes compressed(const std::string& text) {
    const auto data = lzfsetest::bytes(text);
    return lzfsetest::concat({lzfsetest::fseBlock(data, lzfsetest::greedyParse(data)), lzfsetest::endOfStream()});
}

// Every test gets its own per-user data folder, which holds the shared and custom pack folders.
class LocalizationStoreTest : public ::testing::Test {
protected:
    testsupport::TempDir dataHome{"vyra-data"};
    // Must be declared after dataHome, whose path it reads. Members are destroyed in reverse
    // order, so the variable also goes before the folder it names.
    testsupport::ScopedEnv dataHomeVariable{"XDG_DATA_HOME", dataHome.path().string()};
    testsupport::TempDir folder{"vyra-packs"};
};

// With no pack, the caller's own two texts are the only source: Turkish takes the second, the
// other languages take the first.
TEST_F(LocalizationStoreTest, WithoutPacksTextsAreEnglishExceptTurkish) {
    VyraLocalizationStore store;
    for (const VyraLanguage language : VyraLanguage::allCases()) {
        const std::string expected = language == VyraLanguage::tr ? "Kaydet" : "Save";
        EXPECT_EQ(store.resolve(std::nullopt, "Save", "Kaydet", language), expected) << language.rawValue();
    }
    // An empty Turkish text counts as absent, so the caller never shows a blank label.
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VyraLanguage::tr), "Save");
    EXPECT_EQ(vyra::vyraText("Operation cancelled.", "İşlem iptal edildi.", std::nullopt, VyraLanguage::tr),
              "İşlem iptal edildi.");
}

TEST_F(LocalizationStoreTest, PacksTranslateByKeyThenEnglishAndFallBackToTheParentLanguage) {
    // The key and the English text share one table here: "k.cancel" and "Cancel" are separate
    // entries with different translations, which lets the cases tell which one was used.
    testsupport::writeFile(folder / "de.json",
                           R"({"code":"de","strings":{"Cancel":"Abbrechen","k.cancel":"Abbruch","Empty":""}})");
    // This pack and the next have no "strings" object: their top level is the table itself. Both
    // forms must be readable.
    testsupport::writeFile(folder / "pt-BR.json", R"({"Open":"Abrir","Close":"Fechar BR"})");
    testsupport::writeFile(folder / "pt-PT.json", R"({"Close":"Fechar"})");
    testsupport::writeFile(folder / "zh-Hans.json", R"({"strings":{"Open":"打开"}})");
    VyraLocalizationStore store({folder.path()});

    struct Case {
        std::optional<std::string_view> key;
        const char* en;
        VyraLanguage language;
        const char* expected;
    };
    // A key that is found beats the English text, and an unknown key falls through to it. An empty
    // translation counts as missing. For pt-PT, "Close" comes from its own pack, while "Open" is
    // found only in pt-BR. zh-Hant borrows from zh-Hans in the same way.
    const std::vector<Case> cases = {
        {std::nullopt, "Cancel", VyraLanguage::de, "Abbrechen"},
        {"k.cancel", "Cancel", VyraLanguage::de, "Abbruch"},
        {"k.missing", "Cancel", VyraLanguage::de, "Abbrechen"},
        {std::nullopt, "Empty", VyraLanguage::de, "Empty"},
        {std::nullopt, "Open", VyraLanguage::de, "Open"},
        {std::nullopt, "Close", VyraLanguage::ptPT, "Fechar"},
        {std::nullopt, "Open", VyraLanguage::ptPT, "Abrir"},
        {std::nullopt, "Open", VyraLanguage::zhHant, "打开"},
        {std::nullopt, "Cancel", VyraLanguage::en, "Cancel"},
        {std::nullopt, "Cancel", VyraLanguage::tr, "Vazgeç"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store.resolve(c.key, c.en, "Vazgeç", c.language), c.expected)
            << c.en << " in " << c.language.rawValue();
    }
    EXPECT_EQ(store.string("k.cancel", "Cancel", "Vazgeç", VyraLanguage::de), "Abbruch");
}

TEST_F(LocalizationStoreTest, TemplatesFillTheirPlaceholders) {
    // A template matches a finished English text, takes the pieces standing at its placeholders
    // and puts them into the translation, where their order may differ.
    testsupport::writeFile(folder / "de.json", R"({"templates":{
        "Deleted {0} files": "{0} Dateien gelöscht",
        "Deleted {0}": "Gelöscht: {0}",
        "Copy {0} to {1}": "Nach {1} kopiert: {0}",
        "{0} files removed": "{0} Dateien entfernt",
        "{0} of {1}": "{0} von {1}",
        "{1} then {0}": "zuerst {0}",
        "Skip {0}": ""}})");
    VyraLocalizationStore store({folder.path()});
    struct Case {
        const char* en;
        const char* expected;
    };
    // "Copy a.txt to /tmp" gives {0} = "a.txt" and {1} = "/tmp", which the translation uses in
    // reverse. "Copy a.txt" lacks the " to " between them, so it stays English. In "Deleted
    // files" the two spaces leave nothing between "Deleted " and " files", so the general pattern
    // captures " files" with its leading space.
    const std::vector<Case> cases = {
        {"Deleted 12 files", "12 Dateien gelöscht"},        // the heavier pattern of its bucket wins
        {"Deleted report.pdf", "Gelöscht: report.pdf"},
        {"Deleted  files", "Gelöscht:  files"},             // the specific pattern would capture nothing
        {"Copy a.txt to /tmp", "Nach /tmp kopiert: a.txt"},
        {"Copy a.txt", "Copy a.txt"},
        {"7 files removed", "7 Dateien entfernt"},          // bucketed by the end of the pattern
        {"3 of 4", "3 of 4"},                               // no end piece of two characters: dropped
        {"{1} then X", "zuerst X"},                         // {1} before {0} is literal text
        {"Skip it", "Skip it"},                             // empty translations never win
    };
    for (const auto& c : cases) EXPECT_EQ(store.resolve(std::nullopt, c.en, "", VyraLanguage::de), c.expected) << c.en;
}

// Precedence is decided for each entry, not for each file: a higher pack that lacks a text lets a
// lower one supply it.
TEST_F(LocalizationStoreTest, HigherFoldersWinEntryByEntry) {
    // Both static folders depend on XDG_DATA_HOME, which the fixture has pointed at a temporary
    // folder, so the user's own packs are neither read nor overwritten.
    testsupport::writeFile(VyraLocalizationStore::sharedSuiteLocalizationsDirectory() / "de.json",
                           R"({"Save":"shared","Open":"shared","Close":"shared"})");
    testsupport::writeFile(VyraLocalizationStore::customLanguagePacksDirectory() / "de.json",
                           R"({"Save":"custom","Open":"custom"})");
    testsupport::writeFile(folder / "de.json", R"({"Save":"registered"})");
    VyraLocalizationStore store;
    store.registerSearchDirectory(folder.path());

    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VyraLanguage::de), "registered");
    EXPECT_EQ(store.resolve(std::nullopt, "Open", "", VyraLanguage::de), "custom");
    EXPECT_EQ(store.resolve(std::nullopt, "Close", "", VyraLanguage::de), "shared");

    // The latest registered folder comes first.
    testsupport::TempDir newer("vyra-packs-newer");
    testsupport::writeFile(newer / "de.json", R"({"Save":"newer"})");
    store.registerSearchDirectory(newer.path());
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VyraLanguage::de), "newer");
}

TEST_F(LocalizationStoreTest, CompressedPacksArePreferredUnlessDamaged) {
    writeBytes(folder / "de.json.lzfse", compressed(R"({"strings":{"Save":"Sichern, komprimiert"}})"));
    testsupport::writeFile(folder / "de.json", R"({"Save":"Sichern"})");
    // Begins like a compressed block but stops after seven bytes, so decoding fails and the plain
    // file beside it has to serve.
    writeBytes(folder / "fr.json.lzfse", {'b', 'v', 'x', '2', 1, 2, 3});
    testsupport::writeFile(folder / "fr.json", R"({"Save":"Enregistrer"})");
    // Valid JSON whose "strings" is a number. The pack gives no translation, and the lookup ends
    // in English instead of an error.
    testsupport::writeFile(folder / "it.json", R"({"strings":5})");
    VyraLocalizationStore store({folder.path()});

    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VyraLanguage::de), "Sichern, komprimiert");
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VyraLanguage::fr), "Enregistrer");
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VyraLanguage::it), "Save");
}

TEST_F(LocalizationStoreTest, LoadedPacksAreKeptUntilReloaded) {
    testsupport::writeFile(folder / "de.json", R"({"Save":"alt"})");
    VyraLocalizationStore store({folder.path()});
    // Reads the pack now, before the file is rewritten. The old text in the next check proves that
    // resolve() doesn't go back to disk.
    store.preloadIfNeeded(VyraLanguage::de);
    testsupport::writeFile(folder / "de.json", R"({"Save":"neu"})");
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VyraLanguage::de), "alt");

    store.registerSearchDirectory(folder.path());  // already registered: only forgets the loaded packs
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VyraLanguage::de), "neu");
    // Registering the same folder twice must not list it twice: it stays in front, and the second
    // place belongs to another folder.
    EXPECT_EQ(store.candidateDirectories().front(), folder.path());
    EXPECT_NE(store.candidateDirectories().at(1), folder.path());

    testsupport::writeFile(folder / "de.json", R"({"Save":"neuer"})");
    store.reloadCatalogs();
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VyraLanguage::de), "neuer");
}

// Overrides are looked up before the language is considered, so they replace even the English and
// Turkish texts passed by the caller.
TEST_F(LocalizationStoreTest, CustomOverridesApplyToEveryLanguage) {
    testsupport::writeFile(folder / "de.json", R"({"Save":"Sichern"})");
    VyraLocalizationStore store({folder.path()});
    testsupport::writeFile(folder / "override.json", R"({"Save":"Keep","save.button":"Store","Open":""})");
    store.loadJSONPack(folder / "override.json");

    for (const VyraLanguage language : {VyraLanguage::en, VyraLanguage::tr, VyraLanguage::de}) {
        EXPECT_EQ(store.resolve(std::nullopt, "Save", "Kaydet", language), "Keep");
        // Both "save.button" and "Save" have an override, and the key's wins.
        EXPECT_EQ(store.resolve("save.button", "Save", "Kaydet", language), "Store");
    }
    // The override for "Open" is empty and so doesn't hide the caller's Turkish text.
    EXPECT_EQ(store.resolve(std::nullopt, "Open", "Aç", VyraLanguage::tr), "Aç");

    // A damaged pack leaves the overrides as they were; the full pack form gives its strings.
    testsupport::writeFile(folder / "broken.json", R"({"Save": )");
    // Three ways to fail, each with its own exception: JSON cut short, a stream that announces 9
    // raw bytes and has none, and a missing file. They must fail before the current overrides are
    // touched, as the check after them shows.
    EXPECT_THROW(store.loadJSONPack(folder / "broken.json"), host::JsonDecodeError);
    writeBytes(folder / "bad.json.lzfse", {'b', 'v', 'x', '-', 9, 0, 0, 0});
    EXPECT_THROW(store.loadJSONPack(folder / "bad.json.lzfse"), vyra::LzfseDecodeError);
    EXPECT_THROW(store.loadJSONPack(folder / "missing.json"), std::system_error);
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "Kaydet", VyraLanguage::de), "Keep");

    // The upper-case ending must still be recognised as compressed.
    writeBytes(folder / "full.JSON.LZFSE",
               compressed(R"({"code":"x","strings":{"Save":"Packed"},"templates":{"Save {0}":"ignored {0}"}})"));
    store.loadJSONPack(folder / "full.JSON.LZFSE");
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "Kaydet", VyraLanguage::en), "Packed");
    // Only the strings of a full pack become overrides. Had its template been taken too, this
    // would read "ignored it".
    EXPECT_EQ(store.resolve(std::nullopt, "Save it", "", VyraLanguage::en), "Save it");

    store.clearCustomPack();
    // Clearing uncovers the German pack again, which the override had only hidden.
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "Kaydet", VyraLanguage::de), "Sichern");
}

// Writing and reading are deliberately uneven: output has all six keys in sorted order, even when
// empty, while input may leave keys out or give null. A value of the wrong type is still an error.
TEST(VyraLocalizationPack, WritesAllKeysAndReadsMissingOrNullOnesAsEmpty) {
    vyra::VyraLocalizationPack pack;
    pack.code = "de";
    pack.strings = {{"Save", "Sichern"}};
    EXPECT_EQ(host::encodeJson(pack, host::JsonStyle::compact),
              R"({"code":"de","englishName":"","isRTL":false,"nativeName":"","strings":{"Save":"Sichern"},"templates":{}})");
    const auto read = host::decodeJson<vyra::VyraLocalizationPack>(R"({"isRTL":null,"templates":{"a {0}":"b {0}"}})");
    EXPECT_EQ(read.code, "");
    EXPECT_FALSE(read.isRTL);
    EXPECT_EQ(read.templates.at("a {0}"), "b {0}");
    EXPECT_THROW(host::decodeJson<vyra::VyraLocalizationPack>(R"({"isRTL":"yes"})"), host::JsonDecodeError);
}

}  // namespace
