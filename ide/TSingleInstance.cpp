#include "TSingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {

constexpr quint32 kMagic = 0x43424944;   // "CBID"
constexpr int kConnectMs = 500;
constexpr int kAnswerMs = 3000;
// An argument list is a few hundred bytes; a sender that goes past this is cut off.
constexpr qint64 kMaxMessage = 1 << 20;

} // namespace

TSingleInstance::TSingleInstance(QString name, QObject* parent)
    : QObject(parent), name(name.isEmpty() ? DefaultName() : std::move(name))
{
}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::DefaultName()
{
    // One per user, desktop session and display: the same user on another display or in
    // another session (another runtime folder) has an IDE of their own there. Hashed, so
    // the socket's name stays short whatever the names are.
    QByteArray place;
    for (const char* variable : {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY", "DISPLAY"})
        place += qgetenv(variable) + '\n';
    const QByteArray digest = QCryptographicHash::hash(place, QCryptographicHash::Sha1).toHex().left(12);
    return "CorvaneMutex-" + QString::number(getuid()) + "-" + QString::fromLatin1(digest);
}

bool TSingleInstance::HandOff(const QStringList& arguments, const QString& workingFolder)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << kMagic << workingFolder << arguments;
    socket.write(message);
    if (!socket.waitForBytesWritten(kAnswerMs))
        return false;
    // The answer says the running instance has the list; without it, start normally.
    if (!socket.waitForReadyRead(kAnswerMs))
        return false;
    return socket.read(1) == "1";
}

bool TSingleInstance::Listen()
{
    delete server;
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        // Someone answers: a running instance. No answer: a socket left by a crash.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(kConnectMs))
            return false;
        QLocalServer::removeServer(name);
        if (!server->listen(name))
            return false;
    }
    connect(server, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
    return true;
}

void TSingleInstance::Accept()
{
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaxMessage) {
                socket->abort();
                return;
            }
            QDataStream in(socket);
            in.startTransaction();
            quint32 magic = 0;
            QString folder;
            QStringList arguments;
            in >> magic >> folder >> arguments;
            if (!in.commitTransaction())
                return;   // more to come
            if (magic != kMagic) {
                socket->abort();
                return;
            }
            socket->write("1");
            socket->flush();
            socket->disconnectFromServer();
            emit ArgumentsReceived(arguments, folder);
        });
    }
}
