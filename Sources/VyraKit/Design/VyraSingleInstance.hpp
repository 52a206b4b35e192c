#pragma once
// One running instance of an application per user: the first start listens on a local socket in the
// user's runtime folder (owner-only), a later start hands its arguments to it and ends. Connections from
// another user are refused (checked with the peer's credentials); a message is a length-prefixed JSON
// array of strings, at most 64 KiB, and anything else is dropped.

#include <QObject>
#include <QStringList>
#include <filesystem>

class QLocalServer;
class QLocalSocket;

namespace vyra {

class VyraSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        primary,     // this process listens now
        handedOver,  // a running instance took the arguments
        unavailable, // neither: the socket could not be listened on
    };

    // `name` becomes the socket's file name in the runtime folder.
    explicit VyraSingleInstance(const QString& name, QObject* parent = nullptr);
    VyraSingleInstance(std::filesystem::path socketPath, QObject* parent);

    // Hands `arguments` to a running instance, else starts listening.
    Role start(const QStringList& arguments);

    const std::filesystem::path& socketPath() const { return socketPath_; }

signals:
    // A later start's arguments, on this object's thread.
    void activationRequested(const QStringList& arguments);

private:
    bool handOver(const QStringList& arguments);
    void accept();
    void readFrom(QLocalSocket* socket);

    std::filesystem::path socketPath_;
    QLocalServer* server_ = nullptr;
};

// The message a later start sends: 4 bytes of length (big-endian), then the JSON array.
QByteArray encodeActivationMessage(const QStringList& arguments);
// The arguments of a whole message; absent for anything malformed, too long or incomplete.
std::optional<QStringList> decodeActivationMessage(const QByteArray& message);

}  // namespace vyra
