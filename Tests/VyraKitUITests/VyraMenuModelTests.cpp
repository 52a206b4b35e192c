/*
 * Checks the language submenu, a custom menu with a plain title, and the conversion of menu
 * shortcuts to Qt key sequences. Each submenu test sets the system languages and the stored
 * preference first, then builds the submenu from a getter and an owner callback, and reads its
 * rows through the helpers below. The stored preference is shared by these tests, so each one
 * writes it before building anything; the two that run a row's action also clear it at the end.
 */
#include <gtest/gtest.h>

#include "LanguagePreference.hpp"
#include "VyraKit/Design/VyraMenuModel.hpp"
#include "VyraKit/Design/VyraMenuShortcut.hpp"

namespace {

using vyra::VyraLanguage;
using vyra::VyraMenuElement;
using vyra::VyraMenuItem;

using testsupport::SystemLanguages;

// The reference points into the element, so the element must outlive it. An element that holds
// another alternative makes std::get throw, which fails the test.
const vyra::VyraMenuSubmenu& submenuOf(const VyraMenuElement& element) {
    return std::get<vyra::VyraMenuSubmenu>(element.value());
}

// Every element yields one string, with "-" for anything that is not an item, so an index into the
// result is also the index of the row in the menu.
std::vector<std::string> rowTitles(const std::vector<VyraMenuElement>& elements) {
    std::vector<std::string> titles;
    for (const auto& element : elements) {
        const auto* item = std::get_if<VyraMenuItem>(&element.value());
        titles.push_back(item ? item->title() : "-");
    }
    return titles;
}

// rfind with position 0 matches the mark at the start of a title and nowhere else.
std::vector<std::string> checkedTitles(const std::vector<std::string>& titles) {
    std::vector<std::string> checked;
    for (const auto& title : titles) {
        if (title.rfind("\u2713 ", 0) == 0) checked.push_back(title);
    }
    return checked;
}

TEST(VyraLanguageSubmenu, ChecksTheSystemRowWhileTheSystemIsFollowed) {
    const SystemLanguages system("de:en");
    // No value, a blank one and either spelling of "system" must all count as following the
    // system.
    for (const std::optional<std::string>& stored : {std::optional<std::string>(), std::optional<std::string>(" "),
                                                    std::optional<std::string>("SYSTEM"),
                                                    std::optional<std::string>("system")}) {
        testsupport::storeLanguagePreference(stored);
        // Even the row of the language in effect, which is the system's, carries no check mark.
        const auto submenu = VyraMenuElement::languageSubmenu([] { return VyraLanguage::de; }, [](VyraLanguage) {});
        const auto titles = rowTitles(submenuOf(submenu).items());
        // 39 rows are the system row, a divider and 37 languages at indexes 2 to 38. Adding a
        // language changes this count and may shift the indexes checked below.
        ASSERT_EQ(titles.size(), 39u);
        EXPECT_EQ(checkedTitles(titles), std::vector<std::string>{"\u2713 System Language (Deutsch)"})
            << stored.value_or("(none)");
        EXPECT_EQ(titles[1], "-");
        EXPECT_EQ(titles[2], "\u0627\u0644\u0639\u0631\u0628\u064a\u0629 (Arabic)");
        // English stands without a second name in brackets, unlike the Arabic and Vietnamese rows.
        EXPECT_EQ(titles[12], "English");
        EXPECT_EQ(titles[38], "Ti\u1ebfng Vi\u1ec7t (Vietnamese)");
    }
}

TEST(VyraLanguageSubmenu, ChecksTheExplicitLanguageAndSpeaksIt) {
    const SystemLanguages system("de");
    testsupport::storeLanguagePreference("tr");
    const auto submenu = VyraMenuElement::languageSubmenu([] { return VyraLanguage::tr; }, [](VyraLanguage) {});
    // The submenu's words are in the chosen language, Turkish, while the system row still names
    // the system's own language, Deutsch.
    EXPECT_EQ(submenuOf(submenu).title(), "Dil");
    const auto titles = rowTitles(submenuOf(submenu).items());
    EXPECT_EQ(titles[0], "Sistem Dili (Deutsch)");
    EXPECT_EQ(checkedTitles(titles), std::vector<std::string>{"\u2713 T\u00fcrk\u00e7e (Turkish)"});
    for (const auto& element : submenuOf(submenu).items()) {
        if (const auto* item = std::get_if<VyraMenuItem>(&element.value())) {
            EXPECT_TRUE(item->keyEquivalent.empty());
            EXPECT_FALSE(item->isEnabled || item->isHidden || item->skipWhenEditingText);
        }
    }
}

TEST(VyraLanguageSubmenu, FallsBackToEnglishWhenNoSystemLanguageIsSupported) {
    // Neither code is a supported language, so the system row has to name English.
    const SystemLanguages system("xx:yy");
    testsupport::storeLanguagePreference(std::nullopt);
    const auto submenu = VyraMenuElement::languageSubmenu([] { return VyraLanguage::en; }, [](VyraLanguage) {});
    EXPECT_EQ(rowTitles(submenuOf(submenu).items())[0], "\u2713 System Language (English)");
}

// Matches part of a title, so a row is found with or without its check mark; the first match wins.
// The row is returned as a copy, and a missing one throws rather than giving an empty action to
// call.
VyraMenuItem rowNamed(const std::vector<VyraMenuElement>& elements, const std::string& title) {
    for (const auto& element : elements) {
        const auto* item = std::get_if<VyraMenuItem>(&element.value());
        if (item && item->title().find(title) != std::string::npos) return *item;
    }
    throw std::runtime_error("no row " + title);
}

TEST(VyraLanguageSubmenu, ChoosingTheSystemKeepsSystemStoredWhileTheOwnerSetsTheLanguage) {
    const SystemLanguages system("fr");
    testsupport::storeLanguagePreference("tr");
    std::vector<VyraLanguage> chosen;
    // The owner sets the language while the action runs. That is why the stored value is read
    // after the action: it must be "system" then, not the "fr" that was set.
    const auto owner = [&](VyraLanguage language) {
        VyraLanguage::setCurrent(language);  // as the studio's shell answers
        chosen.push_back(language);
    };
    const auto submenu = VyraMenuElement::languageSubmenu([] { return VyraLanguage::tr; }, owner);
    // The row is looked up by its Turkish title because the getter answers tr; its action must
    // hand over fr, the language of the system.
    rowNamed(submenuOf(submenu).items(), "Sistem Dili").action();
    EXPECT_EQ(chosen, std::vector<VyraLanguage>{VyraLanguage::fr});
    EXPECT_EQ(testsupport::storedLanguagePreference(), "system");
    EXPECT_EQ(VyraLanguage::current(), VyraLanguage::fr);

    // An explicit language replaces the stored "system" with its own code.
    rowNamed(submenuOf(submenu).items(), "(Japanese)").action();
    EXPECT_EQ(chosen.back(), VyraLanguage::ja);
    EXPECT_EQ(testsupport::storedLanguagePreference(), "ja");
    // Leaves no preference behind for the tests that run later in this process.
    testsupport::storeLanguagePreference(std::nullopt);
}

TEST(VyraLanguageSubmenu, StoresAChosenLanguageBeforeTellingTheOwner) {
    const SystemLanguages system("en");
    testsupport::storeLanguagePreference(std::nullopt);
    // Stays empty if the owner is never called, so the comparison with "de" proves both the call
    // and that the store came before it.
    std::optional<std::string> storedWhenTold;
    const auto submenu = VyraMenuElement::languageSubmenu(
        [] { return VyraLanguage::en; }, [&](VyraLanguage) { storedWhenTold = testsupport::storedLanguagePreference(); });
    rowNamed(submenuOf(submenu).items(), "(German)").action();
    EXPECT_EQ(storedWhenTold, "de");
    testsupport::storeLanguagePreference(std::nullopt);
}

TEST(VyraCustomMenu, AFixedTitleIsTheSameInEveryLanguage) {
    const vyra::VyraCustomMenu menu(std::string("Drevon Lab"), {vyra::VyraMenuDivider{}});
    // title() gives a callable, and the second pair of brackets asks it for the text.
    EXPECT_EQ(menu.title()(), "Drevon Lab");
    EXPECT_EQ(menu.elements().size(), 1u);
}

TEST(VyraMenuShortcut, CommandIsCtrlAndOptionIsAlt) {
    using vyra::VyraKeyModifiers;
    struct Case {
        const char* key;
        VyraKeyModifiers modifiers;
        const char* expected;
    };
    // An upper-case letter brings its own Shift: "D" with command alone reads Ctrl+Shift+D, while
    // "z" needs the shift flag for that. An empty key gives an empty sequence even with modifiers
    // set.
    const Case cases[] = {
        {"z", vyra::vyraCommandKey, "Ctrl+Z"},
        {"z", {.command = true, .shift = true}, "Ctrl+Shift+Z"},
        {"h", {.command = true, .option = true}, "Ctrl+Alt+H"},
        {",", vyra::vyraCommandKey, "Ctrl+,"},
        {"D", vyra::vyraCommandKey, "Ctrl+Shift+D"},
        {"", {.command = true, .shift = true}, ""},
    };
    for (const auto& c : cases) {
        // PortableText keeps the expected strings the same on every platform and in every locale.
        EXPECT_EQ(vyra::vyraShortcut(c.key, c.modifiers).toString(QKeySequence::PortableText).toStdString(),
                  c.expected)
            << c.key;
    }
}

}  // namespace
