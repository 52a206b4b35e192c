/*
 * Sends alerts to the desktop's notification service over the session bus, once it has asked
 * whether the service reads markup in alert bodies. Until that is known, alerts wait in waiting_
 * while a single question is under way, and its answer sends them all. readsMarkup_ has three
 * states: empty means not yet known, and a set value, true or false, ends the asking.
 */
#include "DrevonApp/App/FreedesktopNotifier.hpp"

#include <utility>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace drevon::app {

namespace {

QDBusMessage serviceCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                          QStringLiteral("/org/freedesktop/Notifications"),
                                          QStringLiteral("org.freedesktop.Notifications"), method);
}

}  // namespace

// context_ owns the pending call watchers and receives their signals; once it is destroyed, no
// late answer can call back into the notifier.
FreedesktopNotifier::FreedesktopNotifier(std::string applicationName)
    : applicationName_(std::move(applicationName)), context_(std::make_unique<QObject>()) {}

FreedesktopNotifier::~FreedesktopNotifier() = default;

void FreedesktopNotifier::requestAuthorization() {
    // No permission is requested; the call is used to learn the capabilities early, so that the
    // first alert need not wait. The test is for a known answer, not for a true one.
    if (!readsMarkup_) askCapabilities();
}

void FreedesktopNotifier::deliver(const std::string& identifier, const std::string& title, const std::string& body) {
    static_cast<void>(identifier);  // the service numbers its alerts itself
    if (readsMarkup_) {
        send({title, body});
        return;
    }
    waiting_.push_back({title, body});
    askCapabilities();
}

void FreedesktopNotifier::askCapabilities() {
    // With a question already under way, a new alert just stays in waiting_ and goes out with that
    // answer.
    if (asking_) return;
    const auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        waiting_.clear();  // no session bus: nobody to tell
        return;
    }
    asking_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(serviceCall(QStringLiteral("GetCapabilities"))),
                                                context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(), [this, watcher] {
        watcher->deleteLater();
        asking_ = false;
        const QDBusPendingReply<QStringList> reply = *watcher;
        // A service that did not answer is asked again with the next alert.
        if (!reply.isError()) readsMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
        // The queue is emptied before sending, and alerts leave in the order they came. After a
        // failed question they are still sent, with their bodies unescaped because the empty
        // readsMarkup_ counts as false in send.
        for (const auto& alert : std::exchange(waiting_, {})) send(alert);
    });
}

void FreedesktopNotifier::send(const Alert& alert) const {
    const auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    auto body = QString::fromStdString(alert.body);
    // A drive's name is outside text: it must not become a tag or an entity.
    if (readsMarkup_.value_or(false)) body = body.toHtmlEscaped();
    // The arguments must keep the order and exact D-Bus types of Notify. The zero replaces no
    // earlier alert, so each one shows as new.
    auto message = serviceCall(QStringLiteral("Notify"));
    message << QString::fromStdString(applicationName_) << quint32{0} << QStringLiteral("drive-harddisk")
            << QString::fromStdString(alert.title) << body << QStringList() << QVariantMap() << qint32{-1};  // the service's default sound and time-out
    bus.asyncCall(message);
}

}  // namespace drevon::app
