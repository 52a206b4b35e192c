/*
 * Builds a tinted capsule button from a memory summary. The public constructor works out the
 * pill's content once, and the private one styles the base capsule from it and keeps it. Neither
 * the look nor the text is derived again here afterwards.
 */
#include "VyraKit/Design/VyraVirtualMemoryHeaderPill.hpp"

#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/System/VyraSuiteApp.hpp"

namespace vyra {
namespace {

VyraTintedCapsuleLook pillLook(const VyraVirtualMemoryPillContent& content) {
    auto look = VyraTintedCapsuleLook::labelled(content.symbol, 10, vyraMonospacedFont(11, QFont::DemiBold),
                                                toQColor(content.color), toQColor(content.color.withOpacity(0.2)), 9,
                                                4, 5);
    look.edge = toQColor(content.color.withOpacity(0.45));
    look.dot = toQColor(content.color);
    return look;
}

}  // namespace

VyraVirtualMemoryHeaderPill::VyraVirtualMemoryHeaderPill(const VyraVirtualMemorySummary& summary,
                                                         VyraLanguage language, std::function<void()> onTap,
                                                         VyraWorkspace& workspace, QWidget* parent)
    : VyraVirtualMemoryHeaderPill(vyraVirtualMemoryPillContent(summary, language), std::move(onTap), workspace,
                                  parent) {}

// Bases are initialised before members, so the base reads `content` before it is moved into
// `content_`; the body must use `content_`.
VyraVirtualMemoryHeaderPill::VyraVirtualMemoryHeaderPill(VyraVirtualMemoryPillContent content,
                                                         std::function<void()> onTap, VyraWorkspace& workspace,
                                                         QWidget* parent)
    : VyraTintedCapsule(QString::fromStdString(content.title), pillLook(content), parent),
      content_(std::move(content)) {
    setToolTip(QString::fromStdString(content_.helpText));
    setCursor(Qt::PointingHandCursor);
    // The workspace is held by reference and must outlive the pill. An empty `onTap` is tested
    // first because calling an empty std::function throws.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap), &workspace] {
        if (onTap) {
            onTap();
        } else {
            launch(VyraSuiteApp::kestrin, workspace);
        }
    });
}

}  // namespace vyra
