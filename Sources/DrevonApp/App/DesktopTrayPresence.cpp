/*
 * Works out whether a tray icon can be shown, from two sources of which either is enough: an
 * XEmbed tray looked for through xcb, and a StatusNotifier watcher with a host, asked over D-Bus.
 * The constructor asks with a blocking call, so the first value is set before it returns. After
 * that, bus signals lead to recheck, which asks the same question without blocking and passes the
 * outcome to setAvailable. A missing, late or malformed reply counts as no host.
 */
#include "DrevonApp/App/DesktopTrayPresence.hpp"

#include <xcb/xcb.h>

#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace drevon::app {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
// A watcher that does not answer within this long counts as none.
constexpr int answerMilliseconds = 500;

// Whether the watcher has a host, the question Qt asks before it hands its icons to the watcher. Asking never
// starts a watcher that is not running.
QDBusMessage hostQuestion() {
    auto message = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("Get"));
    message << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    message.setAutoStartService(false);
    return message;
}

// The tests run in this order because an error reply must be refused first and front() needs a
// non-empty list. Properties.Get wraps its value in a variant, which is unwrapped before toBool.
bool saysHostRegistered(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

// xcb allocates replies with malloc, so they are released with free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

// The screen of DISPLAY (":0.1" is screen 1); its tray manager owns the selection _NET_SYSTEM_TRAY_S<screen>.
int displayScreen() {
    const char* display = std::getenv("DISPLAY");
    const std::string name = display ? display : "";
    const auto colon = name.rfind(':');
    // The search starts at the last colon so that a dot in a host name is not taken for the
    // screen: "my.host:0.1" gives 1, and ":0" has no dot and gives 0.
    const auto dot = name.find('.', colon == std::string::npos ? 0 : colon);
    return dot == std::string::npos ? 0 : std::atoi(name.c_str() + dot + 1);
}

bool hasXEmbedTray() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    auto* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr) return false;
    const auto selection = "_NET_SYSTEM_TRAY_S" + std::to_string(displayScreen());
    // The zero asks the server to create the atom if nobody has yet; the selection then simply has
    // no owner. Both reply calls wait for the server and give null on failure.
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(selection.size()), selection.data()),
        nullptr));
    if (!atom) return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeReply> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    return owner && owner->owner != XCB_NONE;
}

}  // namespace

DesktopTrayPresence::DesktopTrayPresence(QDBusConnection bus, QObject* parent)
    : TrayPresence(false, parent), bus_(std::move(bus)), xembedTray_(hasXEmbedTray()) {
    if (!bus_.isConnected()) {
        setAvailable(xembedTray_);
        return;
    }
    // The subscriptions come before the first question, so a host that registers between the two
    // still leads to a recheck.
    auto* watcher = new QDBusServiceWatcher(watcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &DesktopTrayPresence::recheck);
    for (const auto* change : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
        bus_.connect(watcherService, watcherPath, watcherService, QString::fromLatin1(change), this, SLOT(recheck()));
    }
    setAvailable(xembedTray_ || saysHostRegistered(bus_.call(hostQuestion(), QDBus::Block, answerMilliseconds)));
}

void DesktopTrayPresence::recheck() {
    // Two quick changes start checks 1 and 2; when the answer to 1 arrives, checks_ is already 2
    // and that answer is dropped, whichever comes first.
    const auto check = ++checks_;
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(hostQuestion(), answerMilliseconds), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, answer, check] {
        answer->deleteLater();
        if (check == checks_) setAvailable(xembedTray_ || saysHostRegistered(answer->reply()));
    });
}

}  // namespace drevon::app
