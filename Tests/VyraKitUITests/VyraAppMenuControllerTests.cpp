/*
 * Drives the menu controller as a user would, without showing any popup. A setup of texts, actions
 * and state providers goes into the controller, which builds the bar and asks the providers again
 * when a menu announces that it opens or when an entry fires. The tests send those opening and
 * closing signals themselves and then read titles, entries and enabled states back. MenuFixture
 * supplies the setup and the current language, and it must outlive each controller because the
 * setup's closures point back to it. FocusWindow supplies real keyboard focus, on which the
 * routing of edit commands depends.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "LanguagePreference.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraAppMenuController.hpp"

namespace {

using vyra::VyraAppMenuController;
using vyra::VyraAppMenuSetup;
using vyra::VyraLanguage;
using vyra::VyraMenuElement;
using vyra::VyraMenuItem;

// A menu text as shown: a doubled "&" is one, a single one marks the next letter as the mnemonic and is not shown.
std::string shown(QString text) {
    // A private-use character holds the place of each doubled "&" while the single ones are
    // removed. "D&iagnostics && More" thus becomes "Diagnostics & More"; removing first would lose
    // the real ampersand as well.
    const QChar doubled(0xE000);
    return text.replace("&&", doubled).remove(u'&').replace(doubled, u'&').toStdString();
}

// The texts of a menu's entries as they stand, "-" for a divider, hidden ones left out.
std::vector<std::string> entries(const QMenu* menu) {
    std::vector<std::string> texts;
    for (const auto* item : menu->actions()) {
        // This is the action's own visibility flag, so it can be read although the menu is not on
        // screen.
        if (!item->isVisible()) continue;
        texts.push_back(item->isSeparator() ? "-" : shown(item->text()));
    }
    return texts;
}

// Reads the title from the menu behind each bar entry. Every entry must therefore carry a menu, as
// there is no check for null.
std::vector<std::string> barTitles(const QMenuBar* bar) {
    std::vector<std::string> titles;
    for (const auto* item : bar->actions()) titles.push_back(shown(item->menu()->title()));
    return titles;
}

// Finds a menu by the title it shows at this moment, so after a language change has been applied
// the translated title is needed. Throwing ends the test with the missing name instead of passing
// a null pointer on.
QMenu* barMenu(const VyraAppMenuController& controller, const std::string& title) {
    for (auto* item : controller.mainMenu()->actions()) {
        if (shown(item->menu()->title()) == title) return item->menu();
    }
    throw std::runtime_error("no menu " + title);
}

// Unlike entries(), this also finds hidden entries, which lets a test trigger one as its shortcut
// would. If a text occurs twice, the first match wins.
QAction* entry(const QMenu* menu, const std::string& text) {
    for (auto* item : menu->actions()) {
        if (shown(item->text()) == text) return item;
    }
    throw std::runtime_error("no entry " + text);
}

// Emits the signal Qt sends before a menu pops up. The controller refreshes on it, so no popup has
// to appear, and the menu counts as open until close() is called.
void open(QMenu* menu) { emit menu->aboutToShow(); }
void close(QMenu* menu) { emit menu->aboutToHide(); }

// A menu set up as the studio's shell does, with the language it is asked for.
struct MenuFixture {
    // Read by the closures at the time they are called, so assigning it changes what the next
    // refresh shows.
    VyraLanguage language = VyraLanguage::en;
    int settingsOpened = 0;

    // Each call gives a fresh setup whose closures hold this fixture's address. Several
    // controllers can share one fixture, but it may not be moved or destroyed before them.
    VyraAppMenuSetup setup() {
        testsupport::qtApplication();
        VyraAppMenuSetup setup;
        setup.appName = "Drevon";
        setup.language = [this] { return language; };
        setup.onOpenSettings = [this] { ++settingsOpened; };
        // The title is a function here and a plain string in other tests; both forms are accepted.
        // The empty list still yields a menu in the bar.
        setup.customMenus.emplace_back(
            [this] { return language == VyraLanguage::tr ? std::string("Ara\u00e7lar") : std::string("Tools"); },
            std::vector<VyraMenuElement>{});
        setup.closeWindowKeyEquivalent = "w";
        setup.closeWindowModifiers = vyra::vyraCommandKey;
        return setup;
    }
};

// A window with a line edit and a button, shown and active so that focus is real.
struct FocusWindow {
    // The layout makes the field and the button children of this window, so they are deleted with
    // it and the raw pointers stay valid as long as the struct does.
    QWidget window;
    QLineEdit* field = new QLineEdit;
    QPushButton* button = new QPushButton("Other");

    FocusWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(button);
        window.show();
        QApplication::setActiveWindow(&window);
        // Widgets get the application's focus only in the active window. EXPECT is used since a
        // fatal assertion cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Focus changes may need pending events to be delivered, so these are processed before the
    // result is confirmed. A test that relied on focus without this check could fail for an
    // unrelated reason.
    void focusField() {
        field->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
    void focusButton() {
        button->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), button);
    }
};

// Makes an item with no shortcut and no state providers. Left empty, isEnabled and isHidden mean
// enabled and visible. The title is copied into its closure, so the caller's string need not last.
VyraMenuItem plainItem(std::string title, std::function<void()> action) {
    return {.title = [title] { return title; },
            .keyEquivalent = {},
            .modifiers = {},
            .isEnabled = {},
            .isHidden = {},
            .skipWhenEditingText = false,
            .action = std::move(action)};
}

TEST(VyraAppMenuController, LaysOutTheMenuBarWithAFileMenuOnlyWhenGivenItems) {
    MenuFixture fixture;
    const VyraAppMenuController without(fixture.setup());
    EXPECT_EQ(barTitles(without.mainMenu()), (std::vector<std::string>{"Drevon", "Edit", "Tools", "Window"}));
    // The windows menu handed out separately must be the very object in the bar, not a second
    // copy.
    EXPECT_EQ(without.windowsMenu(), barMenu(without, "Window"));

    auto setup = fixture.setup();
    setup.fileMenuItems.push_back(plainItem("Export\u2026", [] {}));
    const VyraAppMenuController with(std::move(setup));
    EXPECT_EQ(barTitles(with.mainMenu()), (std::vector<std::string>{"Drevon", "File", "Edit", "Tools", "Window"}));
    EXPECT_EQ(entries(barMenu(with, "File")), std::vector<std::string>{"Export\u2026"});
}

TEST(VyraAppMenuController, BuildsTheApplicationMenuInEitherLanguage) {
    MenuFixture fixture;
    VyraAppMenuController controller(fixture.setup());
    auto* app = barMenu(controller, "Drevon");
    // Opening refreshes the texts and states before they are read.
    open(app);
    EXPECT_EQ(entries(app), (std::vector<std::string>{"Settings\u2026", "-", "Send Feedback & Ideas\u2026", "-",
                                                      "Hide Drevon", "Show All", "-", "Quit Drevon"}));
    EXPECT_EQ(entry(app, "Settings\u2026")->shortcut(), QKeySequence("Ctrl+,"));
    entry(app, "Settings\u2026")->trigger();
    EXPECT_EQ(fixture.settingsOpened, 1);

    // Only the provider's answer changes here. The same menu object shows the new texts at its
    // next opening, while its title remains the application's name.
    fixture.language = VyraLanguage::tr;
    open(app);
    EXPECT_EQ(entries(app),
              (std::vector<std::string>{"Ayarlar\u2026", "-", "Geri Bildirim & Fikir G\u00f6nder\u2026", "-",
                                        "Drevon Uygulamas\u0131n\u0131 Gizle",
                                        "T\u00fcm\u00fcn\u00fc G\u00f6ster", "-",
                                        "Drevon Uygulamas\u0131ndan \u00c7\u0131k"}));
    EXPECT_EQ(shown(app->title()), "Drevon");
}

TEST(VyraAppMenuController, HasNoSettingsItemWithoutAnAction) {
    MenuFixture fixture;
    auto setup = fixture.setup();
    // A title provider alone must not bring the item back: without an action, the first entry is
    // the feedback one.
    setup.onOpenSettings = nullptr;
    setup.settingsTitle = [] { return std::string("Preferences"); };
    const VyraAppMenuController controller(std::move(setup));
    EXPECT_EQ(entries(barMenu(controller, "Drevon")).front(), "Send Feedback & Ideas\u2026");

    auto titled = fixture.setup();
    titled.settingsTitle = [] { return std::string("Drevon Settings"); };
    const VyraAppMenuController withTitle(std::move(titled));
    // A title given by the setup replaces the translated default, so it stays the same in Turkish.
    fixture.language = VyraLanguage::tr;
    open(barMenu(withTitle, "Drevon"));
    EXPECT_EQ(entries(barMenu(withTitle, "Drevon")).front(), "Drevon Settings");
}

TEST(VyraAppMenuController, ShowsTheNewLanguageAtTheNextOpening) {
    MenuFixture fixture;
    const VyraAppMenuController controller(fixture.setup());
    // The language changes after the menus were built. The lookups below still use the English
    // titles, because nothing has refreshed them yet.
    fixture.language = VyraLanguage::tr;
    auto* edit = barMenu(controller, "Edit");
    auto* window = controller.windowsMenu();
    auto* tools = barMenu(controller, "Tools");
    for (auto* menu : {edit, window, tools}) open(menu);
    EXPECT_EQ(shown(edit->title()), "D\u00fczen");
    EXPECT_EQ(entries(edit), (std::vector<std::string>{"Geri Al", "Yinele", "-", "Kes", "Kopyala",
                                                       "Yap\u0131\u015ft\u0131r", "T\u00fcm\u00fcn\u00fc Se\u00e7"}));
    EXPECT_EQ(shown(window->title()), "Pencere");
    EXPECT_EQ(entries(window), (std::vector<std::string>{"K\u00fc\u00e7\u00fclt", "Pencereyi Kapat", "-",
                                                         "T\u00fcm\u00fcn\u00fc \u00d6ne Getir"}));
    EXPECT_EQ(shown(tools->title()), "Ara\u00e7lar");
}

// In a window's menu bar each menu opens with Alt and a letter of its own: the first one no menu before it took.
TEST(VyraAppMenuController, EveryMenuBarTitleHasAnAltLetterOfItsOwnInEitherLanguage) {
    MenuFixture fixture;
    auto setup = fixture.setup();
    setup.fileMenuItems.push_back(plainItem("Export\u2026", [] {}));
    // Its literal "&" must come out doubled in the raw title, or Qt would take it as the mark of a
    // mnemonic.
    setup.customMenus.emplace_back([] { return std::string("Diagnostics & More"); }, std::vector<VyraMenuElement>{});
    VyraAppMenuController controller(std::move(setup));
    const auto rawTitles = [&] {
        std::vector<std::string> titles;
        for (const auto* item : controller.mainMenu()->actions()) titles.push_back(item->menu()->title().toStdString());
        return titles;
    };
    // Traced in order: Drevon takes D, File F, Edit E and Tools T. Diagnostics finds its D taken
    // and moves on to i, and Window takes W.
    EXPECT_EQ(rawTitles(), (std::vector<std::string>{"&Drevon", "&File", "&Edit", "&Tools", "D&iagnostics && More",
                                                     "&Window"}));
    fixture.language = VyraLanguage::tr;
    // Updates the bar without any menu being opened, since the titles are visible all the time.
    // The letters are dealt out afresh, so those taken by the English titles are free again.
    controller.refreshMenuBarTitles();
    // With D gone to Drevon, "Dosya" falls back to o and "Düzen" to ü, so a letter outside ASCII
    // counts too. Diagnostics still gets i, as no earlier title took it.
    EXPECT_EQ(rawTitles(), (std::vector<std::string>{"&Drevon", "D&osya", "D&\u00fczen", "&Ara\u00e7lar",
                                                     "D&iagnostics && More", "&Pencere"}));
}

// No global menu bar shows the menu here: its shortcuts work in every window all the same, once.
TEST(VyraAppMenuController, ItsShortcutsWorkInAWindowThatDoesNotShowTheMenu) {
    MenuFixture fixture;
    VyraAppMenuController controller(fixture.setup());
    FocusWindow focus;
    // Focus rests on the button, so no text field can swallow the key press.
    focus.focusButton();
    QTest::keyClick(&focus.window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(fixture.settingsOpened, 1);
    // Showing the window a second time must not register the shortcuts again. The count goes from
    // 1 to 2, one call for one key press.
    focus.window.hide();
    focus.window.show();
    QApplication::setActiveWindow(&focus.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&focus.window));
    QTest::keyClick(&focus.window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(fixture.settingsOpened, 2);
}

TEST(VyraAppMenuController, GivesCloseWindowAShortcutOnlyWithAKey) {
    MenuFixture fixture;
    const VyraAppMenuController withKey(fixture.setup());
    EXPECT_EQ(entry(withKey.windowsMenu(), "Close Window")->shortcut(), QKeySequence("Ctrl+W"));
    auto setup = fixture.setup();
    setup.closeWindowKeyEquivalent.clear();
    // The modifiers stay set although the key is empty, which must give no shortcut rather than
    // one made of modifiers alone.
    setup.closeWindowModifiers = {.command = true, .shift = true};
    const VyraAppMenuController withoutKey(std::move(setup));
    EXPECT_TRUE(entry(withoutKey.windowsMenu(), "Close Window")->shortcut().isEmpty());
}

TEST(VyraAppMenuController, AddsDuplicateOnlyWhenGivenAndRunsItWhileEditingText) {
    MenuFixture fixture;
    const VyraAppMenuController standard(fixture.setup());
    EXPECT_EQ(entries(barMenu(standard, "Edit")),
              (std::vector<std::string>{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All"}));

    int duplicated = 0;
    auto setup = fixture.setup();
    vyra::VyraEditMenuOverrides overrides;
    // Setting this function is what makes the entry appear, between Paste and Select All.
    overrides.duplicate = [&] { ++duplicated; };
    setup.editOverrides = overrides;
    const VyraAppMenuController controller(std::move(setup));
    auto* edit = barMenu(controller, "Edit");
    EXPECT_EQ(entries(edit),
              (std::vector<std::string>{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Duplicate", "Select All"}));
    EXPECT_EQ(entry(edit, "Duplicate")->shortcut(), QKeySequence("Ctrl+D"));
    FocusWindow focus;
    focus.focusField();
    // The field has focus, yet the override runs: unlike Undo and Redo, Duplicate is not passed to
    // the field.
    entry(edit, "Duplicate")->trigger();
    EXPECT_EQ(duplicated, 1);
}

TEST(VyraAppMenuController, ForwardsUndoAndRedoToAFocusedTextField) {
    MenuFixture fixture;
    int undone = 0;
    int redone = 0;
    // Starts false, so any enabled Undo in the first half can only come from the field.
    bool canUndo = false;
    auto setup = fixture.setup();
    vyra::VyraEditMenuOverrides overrides;
    overrides.undo = [&] { ++undone; };
    overrides.canUndo = [&] { return canUndo; };
    overrides.redo = [&] { ++redone; };
    setup.editOverrides = overrides;
    VyraAppMenuController controller(std::move(setup));
    auto* edit = barMenu(controller, "Edit");
    auto* undo = entry(edit, "Undo");
    auto* redo = entry(edit, "Redo");

    FocusWindow focus;
    focus.focusField();
    // The typed letters form one undo step in the line edit, so a single undo empties it and a
    // single redo brings all three back.
    QTest::keyClicks(focus.field, "abc");
    open(edit);
    EXPECT_TRUE(undo->isEnabled());  // the field's, whatever canUndo says
    undo->trigger();
    EXPECT_EQ(focus.field->text(), "");
    redo->trigger();
    EXPECT_EQ(focus.field->text(), "abc");
    // The field handled both commands, so neither override may have run as well.
    EXPECT_EQ(undone + redone, 0);

    // With focus off the field, the overrides take over and canUndo decides.
    focus.focusButton();
    open(edit);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());  // no canRedo: always
    // Closing enables the entry again, because Qt does not fire the shortcut of a disabled action.
    // The trigger below therefore gets through to the controller, which asks canUndo itself.
    close(edit);
    undo->trigger();                 // a shortcut: checked again as it fires
    EXPECT_EQ(undone, 0);
    // No menu is opened after this change, so the override running shows that the answer is
    // fetched at the moment of firing.
    canUndo = true;
    undo->trigger();
    redo->trigger();
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(redone, 1);
    // The field still holds its text, so the commands went to the overrides alone.
    EXPECT_EQ(focus.field->text(), "abc");
}

TEST(VyraAppMenuController, SendsStandardCommandsToWhatTakesThem) {
    MenuFixture fixture;
    VyraAppMenuController controller(fixture.setup());
    auto* edit = barMenu(controller, "Edit");
    FocusWindow focus;
    focus.focusButton();
    open(edit);
    // Neither the button nor anything behind it takes this command, so the open menu shows it
    // disabled.
    EXPECT_FALSE(entry(edit, "Select All")->isEnabled());
    close(edit);
    EXPECT_TRUE(entry(edit, "Select All")->isEnabled());  // closed: left for its shortcut

    focus.focusField();
    QTest::keyClicks(focus.field, "drive");
    open(edit);
    EXPECT_TRUE(entry(edit, "Select All")->isEnabled());
    entry(edit, "Select All")->trigger();
    EXPECT_EQ(focus.field->selectedText(), "drive");

    auto* app = barMenu(controller, "Drevon");
    open(app);
    // Quit needs no text field or other focused widget to take it; the application itself answers.
    EXPECT_TRUE(entry(app, "Quit Drevon")->isEnabled());
}

TEST(VyraAppMenuController, DisablesTextSkippingItemsWhileATextFieldHasFocus) {
    MenuFixture fixture;
    int ran = 0;
    auto setup = fixture.setup();
    auto item = plainItem("Rescan", [&] { ++ran; });
    item.keyEquivalent = "r";
    item.modifiers = vyra::vyraCommandKey;
    // Meant for shortcuts that would get in the way of typing: the item is off while a text field
    // has focus.
    item.skipWhenEditingText = true;
    setup.customMenus.emplace_back(std::string("Drives"), std::vector<VyraMenuElement>{item});
    VyraAppMenuController controller(std::move(setup));
    auto* drives = barMenu(controller, "Drives");
    auto* rescan = entry(drives, "Rescan");
    EXPECT_EQ(rescan->shortcut(), QKeySequence("Ctrl+R"));

    FocusWindow focus;
    focus.focusField();
    open(drives);
    EXPECT_FALSE(rescan->isEnabled());
    // Triggering while the field has focus must do nothing, so the counter stays at 0.
    rescan->trigger();
    EXPECT_EQ(ran, 0);
    close(drives);
    // The state is worked out at each opening, so moving the focus and opening again is enough to
    // enable the item.
    focus.focusButton();
    open(drives);
    EXPECT_TRUE(rescan->isEnabled());
    rescan->trigger();
    EXPECT_EQ(ran, 1);
}

TEST(VyraAppMenuController, HidesAndDisablesItemsAndDividersWhileTheirProviderSaysSo) {
    MenuFixture fixture;
    bool hidden = true;
    bool enabled = true;
    int ran = 0;
    auto item = plainItem("Eject", [&] { ++ran; });
    // Hidden state and enabled state come from separate functions that read the locals above, so
    // the test can flip either one at any time.
    item.isHidden = [&] { return hidden; };
    item.isEnabled = [&] { return enabled; };
    auto setup = fixture.setup();
    setup.customMenus.emplace_back(
        std::string("Drives"),
        std::vector<VyraMenuElement>{plainItem("Scan", [] {}), vyra::VyraMenuDivider{[&] { return hidden; }}, item,
                                     vyra::VyraMenuDivider{}});
    VyraAppMenuController controller(std::move(setup));
    auto* drives = barMenu(controller, "Drives");

    open(drives);
    // Four elements went in. The first divider and Eject are hidden, so the "-" left is the last
    // divider, which has no provider and always shows.
    EXPECT_EQ(entries(drives), (std::vector<std::string>{"Scan", "-"}));
    // Hidden also means disabled, although isEnabled answers true.
    EXPECT_FALSE(entry(drives, "Eject")->isEnabled());
    close(drives);
    entry(drives, "Eject")->trigger();  // the shortcut of a hidden item does nothing
    EXPECT_EQ(ran, 0);

    // The same actions reappear in their old places; nothing has to be built anew.
    hidden = false;
    open(drives);
    EXPECT_EQ(entries(drives), (std::vector<std::string>{"Scan", "-", "Eject", "-"}));
    EXPECT_TRUE(entry(drives, "Eject")->isEnabled());
    // Changes while the menu is open, after its state was shown as enabled. The trigger must ask
    // the provider again and not rely on what the opening found.
    enabled = false;
    entry(drives, "Eject")->trigger();
    EXPECT_EQ(ran, 0);
    enabled = true;
    entry(drives, "Eject")->trigger();
    EXPECT_EQ(ran, 1);
}

TEST(VyraAppMenuController, RebuildsDynamicSubmenusWithoutPilingUpRecords) {
    // A fixed preference keeps the result independent of what was stored before; it is cleared
    // again at the end of the test.
    testsupport::storeLanguagePreference("en");
    MenuFixture fixture;
    int opening = 0;
    auto setup = fixture.setup();
    auto recent = vyra::VyraMenuSubmenu{
        [] { return std::string("Recent"); },
        [&] {
            // Numbers each call, so the texts tell which call an entry comes from and a stale one
            // would stand out.
            ++opening;
            std::vector<VyraMenuElement> elements;
            for (int i = 0; i < 2; ++i) {
                elements.emplace_back(plainItem("Scan " + std::to_string(opening) + "." + std::to_string(i), [] {}));
            }
            elements.emplace_back(vyra::VyraMenuDivider{[] { return false; }});
            // A submenu inside the rebuilt one creates a further menu object at each opening, the
            // kind of child that could pile up.
            elements.emplace_back(vyra::VyraMenuSubmenu{[] { return std::string("Nested"); },
                                                        [] { return std::vector<VyraMenuElement>{}; }});
            return elements;
        }};
    std::vector<VyraLanguage> chosen;
    setup.customMenus.emplace_back(
        std::string("Drives"),
        std::vector<VyraMenuElement>{recent, VyraMenuElement::languageSubmenu([&] { return fixture.language; },
                                                                              [&](VyraLanguage language) {
                                                                                  chosen.push_back(language);
                                                                              })});
    VyraAppMenuController controller(std::move(setup));
    auto* drives = barMenu(controller, "Drives");
    auto* recentMenu = entry(drives, "Recent")->menu();
    auto* languageMenu = entry(drives, "Language")->menu();

    // Every opening replaces the records of the old entries with those of the new ones.
    open(recentMenu);
    open(languageMenu);
    // Taken after the first opening, once both submenus have been filled, so later openings must
    // match it exactly.
    const auto counts = controller.recordCounts();
    const auto childMenus = recentMenu->findChildren<QMenu*>().size();
    for (int i = 0; i < 50; ++i) {
        open(recentMenu);
        open(languageMenu);
        ASSERT_EQ(controller.recordCounts(), counts) << "opening " << i;
        // The loop processes no events, so a nested menu that was only scheduled for deletion
        // would still be found here and raise the number.
        ASSERT_EQ(recentMenu->findChildren<QMenu*>().size(), childMenus);
    }
    // The list was asked for once while the controller was built, once before the loop and 50
    // times in it, which makes 52.
    EXPECT_EQ(entries(recentMenu).front(), "Scan 52.0");  // the fresh list, no stale entries
    EXPECT_EQ(entries(recentMenu), (std::vector<std::string>{"Scan 52.0", "Scan 52.1", "-", "Nested"}));

    // Positions count from 0 and the check mark stands before the current language. A language
    // added ahead of English would shift this index.
    EXPECT_EQ(entries(languageMenu)[12], "\u2713 English");
    // The entry only reports the choice to the callback. The fixture's language stays as it is
    // until the next lines change it.
    entry(languageMenu, "T\u00fcrk\u00e7e (Turkish)")->trigger();
    EXPECT_EQ(chosen, std::vector<VyraLanguage>{VyraLanguage::tr});
    fixture.language = VyraLanguage::tr;
    open(drives);
    // The entry is renamed but keeps its menu object, so pointers to the submenu survive a
    // language change.
    EXPECT_EQ(entry(drives, "Dil")->menu(), languageMenu);
    open(languageMenu);
    EXPECT_EQ(languageMenu->title(), "Dil");
    EXPECT_EQ(entries(languageMenu)[36], "\u2713 T\u00fcrk\u00e7e (Turkish)");
    testsupport::storeLanguagePreference(std::nullopt);
}

}  // namespace
