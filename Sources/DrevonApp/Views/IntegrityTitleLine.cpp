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
    updateGeometry();
    const auto placement = placementAt(width());
    title_->setGeometry(placement.title);
    const auto shown = shownCapsules();
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i]->setGeometry(placement.capsules[i]);
}

std::vector<QWidget*> IntegrityTitleLine::shownCapsules() const {
    std::vector<QWidget*> shown;
    std::ranges::copy_if(capsules_, std::back_inserter(shown), [this](QWidget* capsule) { return capsule->isVisibleTo(this); });
    return shown;
}

int IntegrityTitleLine::firstLineHeight() const {
    int height = title_->sizeHint().height();
    for (auto* capsule : shownCapsules()) height = std::max(height, capsule->sizeHint().height());
    return height;
}

IntegrityTitleLine::Placement IntegrityTitleLine::placementAt(int width) const {
    const auto shown = shownCapsules();
    int capsulesWidth = 0;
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
    return placement;
}

QSize IntegrityTitleLine::sizeHint() const {
    int width = title_->sizeHint().width() + 1;
    for (auto* capsule : shownCapsules()) width += spacing + capsule->sizeHint().width();
    return {width, firstLineHeight()};
}

QSize IntegrityTitleLine::minimumSizeHint() const { return {title_->minimumSizeHint().width(), firstLineHeight()}; }

int IntegrityTitleLine::heightForWidth(int width) const { return placementAt(width).height; }

void IntegrityTitleLine::resizeEvent(QResizeEvent*) { relayout(); }

void IntegrityTitleLine::childEvent(QChildEvent* event) {
    // A capsule that is deleted leaves the line.
    if (event->removed()) {
        std::erase_if(capsules_, [child = event->child()](QWidget* capsule) { return capsule == child; });
    }
    QWidget::childEvent(event);
}

}  // namespace drevon::app
