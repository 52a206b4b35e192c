#pragma once
// The main menu bar described as data: an application lists its own entries as menu elements, custom menus and
// Edit overrides, and VyraAppMenuController turns them into Qt menus. Every text is a provider run again each
// time its menu opens, so a change of interface language shows at the next opening without rebuilding anything.
// Providers and actions run on the main thread and may be kept as long as the menus live.

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra {

using VyraTextProvider = std::function<std::string()>;
// An empty provider is an absent one.
using VyraFlagProvider = std::function<bool()>;

// A shortcut's modifier keys in the platform's words: Command is Ctrl here, Option is Alt.
struct VyraKeyModifiers {
    bool command = false;
    bool option = false;
    bool shift = false;
    bool control = false;

    bool operator==(const VyraKeyModifiers&) const = default;
};

inline constexpr VyraKeyModifiers vyraCommandKey{.command = true};

struct VyraMenuItem {
    VyraTextProvider title;
    std::string keyEquivalent;    // one character; empty means no shortcut, whatever `modifiers` says
    VyraKeyModifiers modifiers;
    VyraFlagProvider isEnabled;   // absent: always enabled
    VyraFlagProvider isHidden;    // absent: always shown
    bool skipWhenEditingText = false;  // disabled while a text field has keyboard focus
    std::function<void()> action;
};

struct VyraMenuDivider {
    VyraFlagProvider isHidden;  // absent: always shown
};

class VyraMenuElement;

// Built again, from `items`, every time the submenu is about to open.
struct VyraMenuSubmenu {
    VyraTextProvider title;
    std::function<std::vector<VyraMenuElement>()> items;
};

class VyraMenuElement {
public:
    using Case = std::variant<VyraMenuItem, VyraMenuDivider, VyraMenuSubmenu>;

    VyraMenuElement(VyraMenuItem item) : case_(std::move(item)) {}
    VyraMenuElement(VyraMenuDivider divider) : case_(std::move(divider)) {}
    VyraMenuElement(VyraMenuSubmenu submenu) : case_(std::move(submenu)) {}

    const Case& value() const { return case_; }

    // "Language" with the system entry, a divider and every interface language; the check mark sits on the
    // system entry while the system is followed, else on the language `current` gives. Choosing stores the
    // choice (see vyraChooseLanguage) and hands the language to `onSelect`.
    static VyraMenuElement languageSubmenu(std::function<VyraLanguage()> current,
                                           std::function<void(VyraLanguage)> onSelect);

private:
    Case case_;
};

// One top-level menu of the application's own, between Edit and Window.
class VyraCustomMenu {
public:
    VyraCustomMenu(VyraTextProvider title, std::vector<VyraMenuElement> elements)
        : title_(std::move(title)), elements_(std::move(elements)) {}
    // A title that is the same in every language.
    VyraCustomMenu(std::string title, std::vector<VyraMenuElement> elements);

    const VyraTextProvider& title() const { return title_; }
    const std::vector<VyraMenuElement>& elements() const { return elements_; }

private:
    VyraTextProvider title_;
    std::vector<VyraMenuElement> elements_;
};

// The application's own Edit commands; an absent one keeps the standard command, Duplicate exists only when given.
struct VyraEditMenuOverrides {
    std::function<void()> undo;
    VyraFlagProvider canUndo;
    std::function<void()> redo;
    VyraFlagProvider canRedo;
    std::function<void()> cut;
    std::function<void()> copy;
    std::function<void()> paste;
    std::function<void()> duplicate;
    std::function<void()> selectAll;
};

}  // namespace vyra
