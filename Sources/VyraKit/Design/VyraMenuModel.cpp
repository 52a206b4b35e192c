/*
 * Builds the language submenu and the custom menu whose title never changes. The submenu is two
 * closures: one words its title, the other lists the rows, and both ask `current` again on each
 * run.
 */
#include "VyraKit/Design/VyraMenuModel.hpp"

#include "VyraKit/Design/VyraLanguageRows.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {
namespace {

constexpr std::string_view checkMarkPrefix = "\u2713 ";

// A row without shortcut, always enabled and shown; the check mark is part of its title.
VyraMenuElement rowItem(const VyraLanguageRow& row, const std::function<void(VyraLanguage)>& onSelect) {
    // The mark is fixed when the row is built; it stays right because the items closure builds new
    // rows on each run.
    auto text = (row.isChecked ? std::string(checkMarkPrefix) : std::string()) + row.title;
    return VyraMenuItem{
        .title = [text = std::move(text)] { return text; },
        .keyEquivalent = {},
        .modifiers = vyraCommandKey,
        .isEnabled = {},
        .isHidden = {},
        .skipWhenEditingText = false,
        .action = [selection = row.selection, onSelect] { vyraChooseLanguage(selection, onSelect); },
    };
}

}  // namespace

VyraMenuElement VyraMenuElement::languageSubmenu(std::function<VyraLanguage()> current,
                                                 std::function<void(VyraLanguage)> onSelect) {
    auto title = [current] { return vyraText("Language", "Dil", std::nullopt, current()); };
    // `current` is copied here because the title closure needs it too.
    auto items = [current, onSelect = std::move(onSelect)] {
        const auto rows = vyraLanguageRows(VyraLanguageListState::now(current()));
        std::vector<VyraMenuElement> elements;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Three rows give four elements: the first row, the divider, then the other two.
            if (i == 1) elements.emplace_back(VyraMenuDivider{});  // after the system row
            elements.push_back(rowItem(rows[i], onSelect));
        }
        return elements;
    };
    return VyraMenuSubmenu{std::move(title), std::move(items)};
}

// Wraps the plain string in a provider, so readers of title() handle one kind of title.
VyraCustomMenu::VyraCustomMenu(std::string title, std::vector<VyraMenuElement> elements)
    : title_([title = std::move(title)] { return title; }), elements_(std::move(elements)) {}

}  // namespace vyra
