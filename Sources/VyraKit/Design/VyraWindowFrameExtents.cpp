/*
 * Reads a window's frame margins from an X11 property and reports later changes to it. The reader
 * makes blocking round trips to the server. The watcher installs an event filter that recognises a
 * change and queues a fresh read, whose result goes to the callback. Off X11 the reader returns
 * nothing and the watcher installs nothing.
 */
#include "VyraKit/Design/VyraWindowFrameExtents.hpp"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>

namespace vyra {

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they need free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t frameExtentsAtom(xcb_connection_t* connection) {
    // The 0 for only_if_exists makes the server create the atom when it is still unknown, so a
    // filter set up early already holds the right one.
    constexpr std::string_view name = "_NET_FRAME_EXTENTS";
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return atom ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Hands on the property changes of one window's frame extents; goes with the window.
class FrameExtentsFilter final : public QObject, public QAbstractNativeEventFilter {
public:
    FrameExtentsFilter(QWidget& window, xcb_atom_t atom, std::function<void(QMargins)> declared)
        : QObject(&window), window_(window), atom_(atom), declared_(std::move(declared)) {
        qApp->installNativeEventFilter(this);
    }
    ~FrameExtentsFilter() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client; masking it lets those count as well.
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        // The created test must precede winId(), which would otherwise create the native window.
        if (change->atom != atom_ || !window_.testAttribute(Qt::WA_WState_Created) ||
            change->window != static_cast<xcb_window_t>(window_.winId())) {
            return false;
        }
        // After the event has been handled: the handler may move the window.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The property is read when the queued call runs, so a removed or malformed one
                // reports nothing. With the filter as context, a pending call is dropped once the
                // window is gone.
                if (const auto extents = vyraWindowFrameExtents(window_)) declared_(*extents);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QWidget& window_;
    xcb_atom_t atom_;
    std::function<void(QMargins)> declared_;
};

}  // namespace

std::optional<QMargins> vyraWindowFrameExtents(const QWidget& window) {
    auto* connection = x11Connection();
    if (connection == nullptr || !window.testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    const auto atom = frameExtentsAtom(connection);
    if (atom == XCB_ATOM_NONE) return std::nullopt;
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()), atom, XCB_ATOM_CARDINAL, 0, 4),
        nullptr));
    // A missing property has format 0. The length is in bytes, so four 32-bit values make 16.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4 * sizeof(std::uint32_t)) {
        return std::nullopt;
    }
    // Left, right, top, bottom.
    const auto* extents = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // QMargins takes left, top, right, bottom, hence the swapped middle indices: 2, 3, 30, 4
    // becomes QMargins(2, 30, 3, 4).
    return QMargins(static_cast<int>(extents[0]), static_cast<int>(extents[2]), static_cast<int>(extents[1]),
                    static_cast<int>(extents[3]));
}

void vyraWatchFrameExtents(QWidget& window, std::function<void(QMargins)> declared) {
    auto* connection = x11Connection();
    if (connection == nullptr) return;
    // The window owns the filter as its QObject parent. Extents already declared are not reported
    // here.
    new FrameExtentsFilter(window, frameExtentsAtom(connection), std::move(declared));
}

}  // namespace vyra
