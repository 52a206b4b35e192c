/*
 * Builds the studio window from a header, a sidebar and a content area that share one view model,
 * and takes files dropped on it. A drag with a usable path is accepted on entry and shows a
 * highlight over the whole view; leaving or dropping hides it, and a drop passes the path on
 * together with the view model. The highlight lies outside the layout, so drag entry and resizing
 * both set its geometry by hand.
 */
#include "DrevonApp/Views/MainRedidIvuzuvView.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/SmartHairline.hpp"
#include "DrevonApp/Views/SmartSidebarView.hpp"
#include "DrevonApp/Views/StudioContentArea.hpp"
#include "DrevonApp/Views/StudioDropHighlight.hpp"
#include "DrevonApp/Views/StudioFileDrop.hpp"
#include "DrevonApp/Views/StudioHeaderBar.hpp"
#include "VyraKit/Design/VyraMenuBarStyle.hpp"
#include "VyraKit/Design/VyraUnifiedHeaderBar.hpp"
#include "VyraKit/Design/VyraUnifiedTitlebar.hpp"

namespace drevon::app {

MainRedidIvuzuvView::MainRedidIvuzuvView(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : vyra::VyraGroundBackground(vyra::VyraProductPalette::deepEmerald, parent), viewModel_(viewModel) {
    header_ = new StudioHeaderBar(viewModel_);
    sidebar_ = new SmartSidebarView(viewModel_);
    content_ = new StudioContentArea(viewModel_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new vyra::VyraUnifiedHeaderBar(header_, 52, 14, 8, Qt::transparent));
    column->addWidget(smartHairline());
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(sidebar_);
    body->addWidget(smartHairline(Qt::Vertical));
    body->addWidget(content_, 1);
    // The body's widgets have no parent until this call, which makes them children of this view
    // and so owned by it.
    column->addLayout(body, 1);

    dropHighlight_ = new StudioDropHighlight(this);
    dropHighlight_->hide();
    setAcceptDrops(true);
    vyra::vyraUnifiedTitlebarWindow(this, vyra::VyraUnifiedTitlebarMode::unifiedHeader, 16, 14);
}

void MainRedidIvuzuvView::setMenuBar(QMenuBar* bar) {
    vyra::vyraStyleMenuBar(*bar, vyra::VyraProductPalette::deepEmerald);
    layout()->setMenuBar(bar);
}

// Reads the explicit hidden flag instead of isVisible(), so the answer does not depend on the
// window itself being on screen.
bool MainRedidIvuzuvView::isDropTargeted() const { return !dropHighlight_->isHidden(); }

void MainRedidIvuzuvView::dragEnterEvent(QDragEnterEvent* event) {
    // Qt sends no drop after an entry that was not accepted, so a drag without a usable path ends
    // here.
    if (!event->mimeData() || !droppedFilePath(*event->mimeData())) return;
    event->acceptProposedAction();
    dropHighlight_->setLanguage(viewModel_.language());
    dropHighlight_->setGeometry(rect());
    dropHighlight_->show();
    dropHighlight_->raise();
}

void MainRedidIvuzuvView::dragLeaveEvent(QDragLeaveEvent*) { dropHighlight_->hide(); }

void MainRedidIvuzuvView::dropEvent(QDropEvent* event) {
    // Hidden before the path is checked, so a drop without one cannot leave the highlight
    // standing.
    dropHighlight_->hide();
    const auto path = event->mimeData() ? droppedFilePath(*event->mimeData()) : std::nullopt;
    if (!path) return;
    event->acceptProposedAction();
    applyDroppedPath(viewModel_, *path);
}

void MainRedidIvuzuvView::resizeEvent(QResizeEvent* event) {
    vyra::VyraGroundBackground::resizeEvent(event);
    dropHighlight_->setGeometry(rect());
}

}  // namespace drevon::app
