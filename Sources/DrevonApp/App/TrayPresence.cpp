/*
 * Remembers whether a tray exists and signals changes.
 */
#include "DrevonApp/App/TrayPresence.hpp"

namespace drevon::app {

TrayPresence::TrayPresence(bool available, QObject* parent) : QObject(parent), available_(available) {}

void TrayPresence::setAvailable(bool available) {
    if (available == available_) return;
    // Stored first, so slots asking isAvailable() see the new value.
    available_ = available;
    emit availabilityChanged(available);
}

}  // namespace drevon::app
