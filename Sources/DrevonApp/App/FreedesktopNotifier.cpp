#include "DrevonApp/App/FreedesktopNotifier.hpp"

#include <utility>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

namespace drevon::app {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
constexpr int capabilitiesTimeoutMs = 500;

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(service, objectPath, interfaceName, method);
}

}  // namespace

FreedesktopNotifier::FreedesktopNotifier(std::string applicationName) : applicationName_(std::move(applicationName)) {}

void FreedesktopNotifier::requestAuthorization() {
    // Nothing to grant: asking for the capabilities starts a service that is started on demand.
    static_cast<void>(serviceReadsMarkup());
}

void FreedesktopNotifier::deliver(const std::string& identifier, const std::string& title, const std::string& body) {
    static_cast<void>(identifier);  // the service numbers its alerts itself
    const auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    auto text = QString::fromStdString(body);
    // A drive's name is outside text: it must not become a tag or an entity.
    if (serviceReadsMarkup()) text = text.toHtmlEscaped();
    QVariantMap hints;
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar{2}));
    auto message = call(QStringLiteral("Notify"));
    message << QString::fromStdString(applicationName_) << quint32{0} << QStringLiteral("drive-harddisk")
            << QString::fromStdString(title) << text << QStringList() << hints << qint32{-1};
    bus.asyncCall(message);
}

bool FreedesktopNotifier::serviceReadsMarkup() {
    if (readsMarkup_) return *readsMarkup_;
    const auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const QDBusReply<QStringList> reply = bus.call(call(QStringLiteral("GetCapabilities")), QDBus::Block,
                                                   capabilitiesTimeoutMs);
    if (!reply.isValid()) return false;  // asked again next time
    readsMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
    return *readsMarkup_;
}

}  // namespace drevon::app
