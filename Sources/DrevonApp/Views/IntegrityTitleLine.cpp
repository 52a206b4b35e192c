/*
 * Places a title and its capsules by hand and caches the measurements. The size hints and
 * placementAt use the same arithmetic, and relayout sets the very rectangles whose height
 * heightForWidth reports, so the room reserved matches the room used. The cache is cleared by a
 * new title, an added or removed capsule and a resize; whoever shows, hides or changes a capsule
 * must call relayout.
 */
#include "DrevonApp/Views/IntegrityTitleLine.hpp"

#include <QChildEvent>

#include <algorithm>

#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraFont.hpp"

namespace drevon::app {

namespace {

constexpr double titlePoints = 15;
constexpr int spacing = 8;
constexpr int titleMaximumLines = 3;
// Bounds the cache while a window is dragged through many widths.
constexpr std::size_t placementsKept = 8;

}  // namespace

IntegrityTitleLine::IntegrityTitleLine(QWidget* parent)
    : QWidget(parent),
      title_(new vyra::VyraElidedLabel({}, {.font = vyra::vyraSystemFont(titlePoints, QFont::Bold),
                                            .color = Qt::white,
                                            .elide = Qt::ElideRight,
                                            .maximumLines = titleMaximumLines,
                                            .minimumScale = 1},
                                        this)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void IntegrityTitleLine::setTitle(const QString& title) {
    // The cards set their title on every refresh; an unchanged one keeps the line as it is.
    if (title == title_->text()) return;
    title_->setText(title);
    relayout();
}

const QString& IntegrityTitleLine::title() const { return title_->text(); }

void IntegrityTitleLine::addCapsule(QWidget* capsule) {
    capsule->setParent(this);
    capsules_.push_back(capsule);
    relayout();
}

void IntegrityTitleLine::relayout() {
    // Old measures go first, because updateGeometry makes the layouts above ask again and they
    // must get fresh answers.
    forgetMeasures();
    updateGeometry();
    const auto& placement = placementAt(width());
    title_->setGeometry(placement.title);
    // The placement holds one rectangle per shown capsule in the same order, so both lists share
    // an index.
    const auto shown = shownCapsules();
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i]->setGeometry(placement.capsules[i]);
}

std::vector<QWidget*> IntegrityTitleLine::shownCapsules() const {
    std::vector<QWidget*> shown;
    // Visibility relative to this line counts a capsule even while the window is not shown yet.
    std::ranges::copy_if(capsules_, std::back_inserter(shown), [this](QWidget* capsule) { return capsule->isVisibleTo(this); });
    return shown;
}

int IntegrityTitleLine::firstLineHeight() const {
    int height = title_->sizeHint().height();
    for (auto* capsule : shownCapsules()) height = std::max(height, capsule->sizeHint().height());
    return height;
}

const IntegrityTitleLine::Placement& IntegrityTitleLine::placementAt(int width) const {
    // Measuring the title is the costly part, and the layouts above ask for the same few widths many times.
    if (const auto found = placements_.find(width); found != placements_.end()) return found->second;
    const auto shown = shownCapsules();
    int capsulesWidth = 0;
    // With capsules 60 and 40 wide this gives 8 + 60 + 8 + 40 = 116. In a line of 300, a title
    // whose hint is 200 then gets min(201, 184) = 184 and wraps, and the capsules start at 192 and
    // 260. If too little is left, the title keeps its minimum width and the capsules run past the
    // right edge.
    for (auto* capsule : shown) capsulesWidth += spacing + capsule->sizeHint().width();
    // One point more than the text's width, so a title that fits is never wrapped by rounding.
    const int titleWidth =
        std::max(title_->minimumSizeHint().width(), std::min(title_->sizeHint().width() + 1, width - capsulesWidth));
    const int lineHeight = firstLineHeight();
    Placement placement;
    const int titleTop = (lineHeight - title_->sizeHint().height()) / 2;
    const int titleHeight = title_->heightForWidth(titleWidth);
    placement.title = QRect(0, titleTop, titleWidth, titleHeight);
    int x = titleWidth;
    for (auto* capsule : shown) {
        const auto size = capsule->sizeHint();
        x += spacing;
        placement.capsules.emplace_back(QPoint(x, (lineHeight - size.height()) / 2), size);
        x += size.width();
    }
    placement.height = std::max(lineHeight, titleTop + titleHeight);
    // Clearing ends every reference handed out earlier, so callers use a placement at once and do
    // not keep it.
    if (placements_.size() >= placementsKept) placements_.clear();
    return placements_.emplace(width, std::move(placement)).first->second;
}

QSize IntegrityTitleLine::sizeHint() const {
    if (!sizeHint_) {
        // The extra point matches placementAt: at exactly this width the title gets its full width
        // and stays unwrapped.
        int width = title_->sizeHint().width() + 1;
        for (auto* capsule : shownCapsules()) width += spacing + capsule->sizeHint().width();
        sizeHint_ = QSize(width, firstLineHeight());
    }
    return *sizeHint_;
}

QSize IntegrityTitleLine::minimumSizeHint() const {
    // The capsules' widths are left out, so they do not stop a card from becoming narrow.
    if (!minimumSizeHint_) minimumSizeHint_ = QSize(title_->minimumSizeHint().width(), firstLineHeight());
    return *minimumSizeHint_;
}

void IntegrityTitleLine::forgetMeasures() {
    placements_.clear();
    sizeHint_.reset();
    minimumSizeHint_.reset();
}

int IntegrityTitleLine::heightForWidth(int width) const { return placementAt(width).height; }

void IntegrityTitleLine::resizeEvent(QResizeEvent*) { relayout(); }

void IntegrityTitleLine::childEvent(QChildEvent* event) {
    // A capsule that is deleted leaves the line.
    if (event->removed()) {
        // Only addresses are compared, because a child being deleted is already partly destroyed
        // here. The remaining children are placed again at the next relayout.
        std::erase_if(capsules_, [child = event->child()](QWidget* capsule) { return capsule == child; });
        forgetMeasures();
    }
    QWidget::childEvent(event);
}

}  // namespace drevon::app
