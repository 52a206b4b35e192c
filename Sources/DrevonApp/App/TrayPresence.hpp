#pragma once
// Whether the desktop has a tray to hold the program's item, followed as it changes: a panel may start after the
// program (the program as a login item) or go away and come back. Main thread only.

#include <QObject>

namespace drevon::app {

class TrayPresence : public QObject {
    Q_OBJECT

public:
    bool isAvailable() const { return available_; }

signals:
    void availabilityChanged(bool available);

protected:
    explicit TrayPresence(bool available, QObject* parent = nullptr);
    // Announces only a change.
    void setAvailable(bool available);

private:
    bool available_;
};

}  // namespace drevon::app
