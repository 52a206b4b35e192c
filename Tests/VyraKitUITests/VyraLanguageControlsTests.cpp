/*
 * Drives the language menu button, the pop-up picker and the menu-bar submenu as a user would, and
 * checks what the owner is told, what is stored and which entry is then marked. A choice runs from
 * an entry through the control to a callback or a bound variable, and the tests read the outcome
 * from the stored preference or from VyraLanguage. Both outlive a single control, so a test that
 * depends on the preference sets it before building its control. The last test covers the layout
 * direction and locale that follow from a language.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include "LanguagePreference.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "UISupport/ScopedLanguagePacks.hpp"
#include "VyraKit/Design/VyraLanguageEnvironment.hpp"
#include "VyraKit/Design/VyraLanguageMenuButton.hpp"
#include "VyraKit/Design/VyraLanguagePicker.hpp"
#include "VyraKit/Design/VyraMenuModel.hpp"
#include "VyraKit/Design/VyraQtTranslations.hpp"

namespace {

using testsupport::storedLanguagePreference;
using testsupport::storeLanguagePreference;
using testsupport::SystemLanguages;
using testsupport::UnwritableLanguageStore;
using vyra::VyraLanguage;

// The texts of the entries carrying the check mark.
std::vector<std::string> checkedEntries(QMenu* menu) {
    // Emitted by hand because the menu is never opened here: the marks are brought up to date when
    // it is about to show, so without this a changed preference would go unseen.
    emit menu->aboutToShow();
    std::vector<std::string> checked;
    for (const auto* item : menu->actions()) {
        // The check mark is the entry's icon, not QAction's checked state, so isChecked() would
        // not find it.
        if (!item->icon().isNull()) checked.push_back(item->text().toStdString());
    }
    return checked;
}

// Throws instead of returning null, because callers trigger the result at once; a missing entry
// then fails the test with its text rather than crashing it.
QAction* menuEntry(QMenu* menu, const std::string& text) {
    for (auto* item : menu->actions()) {
        if (item->text().toStdString() == text) return item;
    }
    throw std::runtime_error("no entry " + text);
}

TEST(VyraLanguageMenuButton, ShowsTheShortCodeAndATooltipInTheLanguage) {
    testsupport::qtApplication();
    // Only the second variant of a language carries a region: ptBR is plain "PT" while ptPT is
    // "PT-PT", and zhHans is "ZH" while zhHant is "ZH-TW".
    const std::pair<VyraLanguage, const char*> codes[] = {
        {VyraLanguage::ptBR, "PT"}, {VyraLanguage::ptPT, "PT-PT"}, {VyraLanguage::zhHans, "ZH"},
        {VyraLanguage::zhHant, "ZH-TW"}, {VyraLanguage::en, "EN"}, {VyraLanguage::nb, "NB"}};
    for (const auto& [language, code] : codes) {
        const vyra::VyraLanguageMenuButton button(language, [](VyraLanguage) {});
        EXPECT_EQ(button.text().toStdString(), code);
    }
    const vyra::VyraLanguageMenuButton turkish(VyraLanguage::tr, [](VyraLanguage) {});
    EXPECT_EQ(turkish.toolTip(), "Dil");
    EXPECT_EQ(turkish.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST(VyraLanguageMenuButton, MovesTheCheckMarkAsTheUserChooses) {
    testsupport::qtApplication();
    // The system's language decides the text in brackets, "System Language (Deutsch)", and the
    // language told when that entry is chosen.
    const SystemLanguages system("de");
    storeLanguagePreference(std::nullopt);  // a fresh installation follows the system
    std::vector<VyraLanguage> told;
    VyraLanguage shown = VyraLanguage::de;
    vyra::VyraLanguageMenuButton button(shown, [&](VyraLanguage language) {
        VyraLanguage::setCurrent(language);
        told.push_back(language);
    });
    auto* menu = button.languageMenu();
    EXPECT_EQ(checkedEntries(menu), std::vector<std::string>{"System Language (Deutsch)"});
    // QMenu counts a separator as an action, so the 39 include the one at index 1, between the
    // system entry and the languages.
    EXPECT_EQ(menu->actions().size(), 39);
    EXPECT_TRUE(menu->actions()[1]->isSeparator());

    menuEntry(menu, "Fran\u00e7ais (French)")->trigger();
    EXPECT_EQ(told, std::vector<VyraLanguage>{VyraLanguage::fr});
    EXPECT_EQ(storedLanguagePreference(), "fr");
    // The owner makes the button anew with the language in effect; this one still marks its own language.
    EXPECT_EQ(checkedEntries(menu), std::vector<std::string>{"Deutsch (German)"});

    // The owner is told the language the system entry stands for, here de, while the store gets
    // "system"; the two differ so that a later change of the system's language can still be
    // followed.
    menuEntry(menu, "System Language (Deutsch)")->trigger();
    EXPECT_EQ(told.back(), VyraLanguage::de);
    EXPECT_EQ(storedLanguagePreference(), "system");
    EXPECT_EQ(checkedEntries(menu), std::vector<std::string>{"System Language (Deutsch)"});

    // A preference changed elsewhere shows when the menu is next shown.
    storeLanguagePreference("de");
    // German is in effect before and after, but an explicit "de" marks the language's own entry
    // and no longer the system's.
    EXPECT_EQ(checkedEntries(menu), std::vector<std::string>{"Deutsch (German)"});
    // Put back to a fresh installation's state, since the stored preference would otherwise carry
    // over into later tests.
    storeLanguagePreference(std::nullopt);
}

TEST(VyraLanguageMenuButton, WritesTheChoiceIntoABoundLanguage) {
    testsupport::qtApplication();
    storeLanguagePreference("en");
    // Declared before the button that writes into it, so it is destroyed after the button.
    VyraLanguage bound = VyraLanguage::en;
    vyra::VyraLanguageMenuButton button(bound);
    menuEntry(button.languageMenu(), "Polski (Polish)")->trigger();
    EXPECT_EQ(bound, VyraLanguage::pl);
    storeLanguagePreference(std::nullopt);
}

TEST(VyraLanguagePicker, HoldsAnUntitledPopUpBetween190And260PointsWide) {
    testsupport::qtApplication();
    const vyra::VyraLanguagePicker untitled(std::nullopt, VyraLanguage::tr, false, [](VyraLanguage) {});
    // isHidden() and not isVisible(): the picker is never shown, so isVisible() would be false for
    // a titled one as well.
    EXPECT_TRUE(untitled.titleLabel()->isHidden());
    EXPECT_EQ(untitled.popUp()->minimumWidth(), 190);
    EXPECT_EQ(untitled.popUp()->maximumWidth(), 260);

    const vyra::VyraLanguagePicker titled(std::nullopt, VyraLanguage::tr, true, [](VyraLanguage) {});
    EXPECT_FALSE(titled.titleLabel()->isHidden());
    EXPECT_EQ(titled.titleLabel()->text(), "Dil");
    // QWIDGETSIZE_MAX is Qt's value for no maximum, so the limit of 260 holds only for the
    // untitled pop-up.
    EXPECT_EQ(titled.popUp()->maximumWidth(), QWIDGETSIZE_MAX);
    // A title given by the caller takes the place of the translated default "Dil".
    const vyra::VyraLanguagePicker named(QString("Interface"), VyraLanguage::tr, true, [](VyraLanguage) {});
    EXPECT_EQ(named.titleLabel()->text(), "Interface");
}

TEST(VyraLanguagePicker, SelectsTheSystemWhileFollowingAndStoresChoices) {
    testsupport::qtApplication();
    const SystemLanguages system("tr");
    // Written with a capital S, unlike the "system" expected after a choice below; it must still
    // count as following the system.
    storeLanguagePreference("System");
    VyraLanguage bound = VyraLanguage::tr;
    vyra::VyraLanguagePicker picker(std::nullopt, bound, true);
    auto* popUp = picker.popUp();
    EXPECT_EQ(popUp->count(), 39);
    EXPECT_EQ(popUp->currentText().toStdString(), "Sistem Dili (T\u00fcrk\u00e7e)");
    EXPECT_TRUE(picker.selection().isSystem());

    const int japanese = popUp->findText("\u65e5\u672c\u8a9e (Japanese)");
    // Setting the index from code does not emit activated(), which Qt keeps for the user's
    // choices, so a choice is played in two steps: move the selection, then emit the signal.
    popUp->setCurrentIndex(japanese);
    emit popUp->activated(japanese);
    EXPECT_EQ(bound, VyraLanguage::ja);
    EXPECT_EQ(storedLanguagePreference(), "ja");
    EXPECT_FALSE(picker.selection().isSystem());

    // The selection is left on Japanese on purpose: the expected index 0 below shows that the
    // picker itself moves back to the system entry.
    emit popUp->activated(0);
    EXPECT_EQ(bound, VyraLanguage::tr);
    EXPECT_EQ(storedLanguagePreference(), "system");
    EXPECT_EQ(popUp->currentIndex(), 0);
    storeLanguagePreference(std::nullopt);
}

// Each language control, made with English in effect, choosing the entry of the given text for an owner that
// answers as the studio's shell does.
struct LanguageChooser {
    const char* name;
    // Returns void because ASSERT_GE and FAIL leave the function with a bare return. They end only
    // the chooser, not the test, which then also finds that the owner was told nothing.
    std::function<void(const std::string& entry, std::function<void(VyraLanguage)> owner)> choose;
};

// Every call builds its control anew with English, so no control carries a selection from one
// entry to the next.
const LanguageChooser languageChoosers[] = {
    {"menu button",
     [](const std::string& entry, std::function<void(VyraLanguage)> owner) {
         vyra::VyraLanguageMenuButton button(VyraLanguage::en, std::move(owner));
         emit button.languageMenu()->aboutToShow();
         menuEntry(button.languageMenu(), entry)->trigger();
     }},
    {"picker",
     [](const std::string& entry, std::function<void(VyraLanguage)> owner) {
         vyra::VyraLanguagePicker picker(std::nullopt, VyraLanguage::en, true, std::move(owner));
         const int index = picker.popUp()->findText(QString::fromStdString(entry));
         ASSERT_GE(index, 0) << entry;
         picker.popUp()->setCurrentIndex(index);
         emit picker.popUp()->activated(index);
     }},
    {"menu-bar submenu",
     [](const std::string& entry, std::function<void(VyraLanguage)> owner) {
         const auto submenu = vyra::VyraMenuElement::languageSubmenu([] { return VyraLanguage::en; }, std::move(owner));
         for (const auto& element : std::get<vyra::VyraMenuSubmenu>(submenu.value()).items()) {
             // Null for an element that is not a plain item, which is then passed over.
             const auto* item = std::get_if<vyra::VyraMenuItem>(&element.value());
             // Compares only the end of the title, so text standing before the language's name
             // does not matter.
             if (item && item->title().ends_with(entry)) return item->action();
         }
         FAIL() << "no entry " << entry;
     }},
};

TEST(VyraLanguageControls, EveryChooserAppliesAChoiceForTheRunWhenTheStoreCannotKeepIt) {
    testsupport::qtApplication();
    const SystemLanguages system("de");
    const UnwritableLanguageStore store;
    // The system entry stands between two plain languages, so following the system has to switch
    // on after French and off again for Polish.
    const std::pair<std::string, VyraLanguage> entries[] = {{"Fran\u00e7ais (French)", VyraLanguage::fr},
                                                            {"System Language (Deutsch)", VyraLanguage::de},
                                                            {"Polski (Polish)", VyraLanguage::pl}};
    for (const auto& chooser : languageChoosers) {
        for (const auto& [entry, language] : entries) {
            SCOPED_TRACE(std::string(chooser.name) + ", " + entry);
            std::vector<VyraLanguage> told;
            EXPECT_NO_THROW(chooser.choose(entry, [&](VyraLanguage chosen) {
                VyraLanguage::setCurrent(chosen);
                told.push_back(chosen);
            }));
            // Compares the whole list: an owner told twice fails just as one never told.
            EXPECT_EQ(told, std::vector<VyraLanguage>{language});
            EXPECT_EQ(VyraLanguage::current(), language);
            EXPECT_EQ(VyraLanguage::isFollowingSystem(), entry.starts_with("System"));
            // The choice holds for the run, yet the reason it could not be stored has to remain
            // available.
            EXPECT_TRUE(VyraLanguage::unkeptPreferenceReason().has_value());
        }
    }
}

// Only a language whose texts the studio has reads right to left: Arabic with a pack, not Hebrew or Persian
// without one, whatever Qt's own catalogue of the language says.
TEST(VyraLanguageEnvironment, RunsRightToLeftOnlyWhereItsTextsAreRightToLeft) {
    testsupport::qtApplication();
    {
        // Confined to this block: once the Arabic pack is gone, the check after it expects Arabic
        // to run left to right like the rest.
        const testsupport::ScopedLanguagePacks packs({"ar"});
        for (const auto language : VyraLanguage::allCases()) {
            EXPECT_EQ(vyra::vyraLayoutDirection(language),
                      language == VyraLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight)
                << language.rawValue();
        }
        vyra::VyraQtTranslations qtTexts;
        QWidget widget;
        // English follows Arabic so that the direction is also seen to turn back.
        for (const VyraLanguage language : {VyraLanguage::he, VyraLanguage::fa, VyraLanguage::ar, VyraLanguage::en}) {
            SCOPED_TRACE(language.rawValue());
            const bool qtHasIt = qtTexts.use(language);
            if (language != VyraLanguage::en) {
                EXPECT_TRUE(qtHasIt) << "the distribution's Qt translations are missing";
            }
            const auto expected = language == VyraLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight;
            EXPECT_EQ(QGuiApplication::layoutDirection(), expected);
            // The widget has no direction of its own and so takes the application's, even when
            // that changes after it was made.
            EXPECT_EQ(widget.layoutDirection(), expected);
        }
    }
    EXPECT_EQ(vyra::vyraLayoutDirection(VyraLanguage::ar), Qt::LeftToRight);

    QWidget widget;
    // Without a pack Hebrew stays left to right, and setting the locale afterwards must not
    // disturb that direction.
    vyra::vyraContentLayoutDirection(&widget, VyraLanguage::he);
    vyra::vyraLocaleEnvironment(&widget, VyraLanguage::ptBR);
    EXPECT_EQ(widget.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(widget.locale().name(), "pt_BR");
}

}  // namespace
