/*
 * Lays out the test bench as one vertical column of widgets inside a borderless, transparent
 * scroll area. All the cards get the same view model and are not wired to each other here; this
 * view only places them and keeps pointers to the four its accessors return. The cards start
 * without a parent and pass to the column when they are added to its layout.
 */
#include "DrevonApp/Views/IntegrityAndStressView.hpp"

#include <QScrollArea>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/ActiveDriveContextBar.hpp"
#include "DrevonApp/Views/CapacityIntegrityCard.hpp"
#include "DrevonApp/Views/DataConsistencyCard.hpp"
#include "DrevonApp/Views/FirstAidCard.hpp"
#include "DrevonApp/Views/IntegrityProfilerCards.hpp"
#include "DrevonApp/Views/KernelLogRadarCard.hpp"
#include "DrevonApp/Views/SelfTestCard.hpp"
#include "DrevonApp/Views/ThermalStressCard.hpp"

namespace drevon::app {

IntegrityAndStressView::IntegrityAndStressView(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      selfTestCard_(new SelfTestCard(viewModel)),
      firstAidCard_(new FirstAidCard(viewModel)),
      dataConsistencyCard_(new DataConsistencyCard(viewModel)),
      capacityIntegrityCard_(new CapacityIntegrityCard(viewModel)) {
    auto* column = new QWidget;
    column->setAttribute(Qt::WA_TranslucentBackground);
    auto* cards = new QVBoxLayout(column);
    cards->setContentsMargins(20, 20, 20, 20);
    cards->setSpacing(16);
    // The order of this list is the order on screen.
    for (auto* child : std::initializer_list<QWidget*>{
             new ActiveDriveContextBar(viewModel), selfTestCard_, firstAidCard_, dataConsistencyCard_,
             new RandomSeekProfilerCard(viewModel), new SustainedCacheProfilerCard(viewModel), capacityIntegrityCard_,
             new ThermalStressCard(viewModel), new KernelLogRadarCard(viewModel)}) {
        cards->addWidget(child);
    }
    // The stretch takes any spare height, so a tall window leaves the cards packed at the top.
    cards->addStretch(1);

    auto* scroll = new QScrollArea;
    // The column follows the viewport's width, which is why the horizontal bar can stay off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    // QScrollArea::setWidget turns on the widget's background fill, so the call that turns it off
    // has to come after this one.
    scroll->setWidget(column);
    // The studio's ground shows through the column and the scroll view.
    column->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

}  // namespace drevon::app
