// The toast's close button.
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

namespace drevon::app {

void RedidIvuzuvViewModel::dismissToast() {
    scheduler_.cancel(toastClearTask_);
    toastClearTask_ = 0;
    if (!toastMessage_) return;
    toastMessage_.reset();
    emit toastChanged();
}

}  // namespace drevon::app
