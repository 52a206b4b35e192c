/*
 * Decides at start whether this process becomes the listener or passes its arguments on. The
 * starting side tries the socket first and listens only when nobody takes the message. The
 * listening side collects each connection's bytes until the announced length is there, decodes
 * them and emits the arguments. Both sides compare the peer's user with their own before
 * exchanging anything.
 */
#include "VyraKit/Design/VyraSingleInstance.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>
#include <optional>

#include "HostPlatform/Paths.hpp"

namespace vyra {

namespace {

// Limits the JSON body alone; with the header a message may reach 65540 bytes.
constexpr qsizetype kMaxMessageBytes = 64 * 1024;
constexpr qsizetype kHeaderBytes = 4;
constexpr int kConnectMilliseconds = 500;

// Whether the socket's peer runs as this user.
bool peerIsThisUser(const QLocalSocket& socket) {
    // The kernel fills in these credentials, so they do not depend on anything the peer sends. A
    // closed socket or a failed query counts as another user.
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    const auto descriptor = static_cast<int>(socket.socketDescriptor());
    if (descriptor < 0 || ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == ::getuid();
}

}  // namespace

// The arguments ["a"] make a 5-byte body, so the message is 00 00 00 05 followed by the body, 9
// bytes in all.
QByteArray encodeActivationMessage(const QStringList& arguments) {
    const auto body = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    QByteArray message(kHeaderBytes, '\0');
    qToBigEndian(static_cast<quint32>(body.size()), message.data());
    return message + body;
}

std::optional<QStringList> decodeActivationMessage(const QByteArray& message) {
    // The header must be complete before its four bytes are read as a number.
    if (message.size() < kHeaderBytes) return std::nullopt;
    const auto length = static_cast<qsizetype>(qFromBigEndian<quint32>(message.constData()));
    // The size must match exactly, so trailing bytes are refused as well as missing ones.
    if (length > kMaxMessageBytes || message.size() != kHeaderBytes + length) return std::nullopt;
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(message.mid(kHeaderBytes), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    QStringList arguments;
    for (const auto& value : document.array()) {
        // One element that is not a string rejects the whole message; no partial list is returned.
        if (!value.isString()) return std::nullopt;
        arguments.push_back(value.toString());
    }
    return arguments;
}

VyraSingleInstance::VyraSingleInstance(const QString& name, QObject* parent)
    : VyraSingleInstance(host::paths::runtimeDir() / (name.toStdString() + ".socket"), parent) {}

VyraSingleInstance::VyraSingleInstance(std::filesystem::path socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

VyraSingleInstance::Role VyraSingleInstance::start(const QStringList& arguments) {
    // Must come before removeServer, which would otherwise take the socket away from an instance
    // that is still answering.
    if (handOver(arguments)) return Role::handedOver;
    const auto path = QString::fromStdString(socketPath_.string());
    // Nobody answers there: what is left is a socket of an instance that ended.
    QLocalServer::removeServer(path);
    server_ = new QLocalServer(this);
    // Has to be set before listen, which creates the socket with these permissions.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        delete server_;
        // Cleared so that no dangling pointer remains after a failed listen.
        server_ = nullptr;
        return Role::unavailable;
    }
    connect(server_, &QLocalServer::newConnection, this, &VyraSingleInstance::accept);
    return Role::primary;
}

// Blocks for up to 500 ms to connect and as long again to write. True means the bytes were
// written, not that the other side accepted them.
bool VyraSingleInstance::handOver(const QStringList& arguments) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath_.string()));
    if (!socket.waitForConnected(kConnectMilliseconds) || !peerIsThisUser(socket)) return false;
    socket.write(encodeActivationMessage(arguments));
    const bool sent = socket.waitForBytesWritten(kConnectMilliseconds);
    socket.disconnectFromServer();
    return sent;
}

void VyraSingleInstance::accept() {
    // One newConnection signal can stand for several waiting connections, so the queue is emptied.
    while (auto* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Bytes may have arrived before readyRead was connected, and no further signal would
        // announce them.
        readFrom(socket);
    }
}

void VyraSingleInstance::readFrom(QLocalSocket* socket) {
    // A message can come in pieces, so what has arrived so far is kept on the socket itself and
    // disappears with it.
    auto buffered = socket->property("vyraMessage").toByteArray() + socket->readAll();
    if (buffered.size() > kHeaderBytes + kMaxMessageBytes) {
        socket->abort();
        return;
    }
    socket->setProperty("vyraMessage", buffered);
    if (buffered.size() < kHeaderBytes) return;
    const auto length = static_cast<qsizetype>(qFromBigEndian<quint32>(buffered.constData()));
    // Refuses an oversized announcement at once instead of waiting for its body.
    if (length > kMaxMessageBytes) {
        socket->abort();
        return;
    }
    if (buffered.size() < kHeaderBytes + length) return;
    const auto arguments = decodeActivationMessage(buffered);
    socket->disconnectFromServer();
    // A malformed message ends the connection without a signal.
    if (arguments) emit activationRequested(*arguments);
}

}  // namespace vyra
