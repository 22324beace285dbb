#include "shell/qt/instance_server.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "shell/handlers.h"

namespace ordovan::shell::qt {

bool listen_for_later_launches(const std::string& name, std::function<void()> show_requested,
                               QObject* parent) {
    auto* server = new QLocalServer(parent);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString server_name = QString::fromStdString(name);
    QLocalServer::removeServer(server_name);
    if (!server->listen(server_name)) return false;
    QObject::connect(server, &QLocalServer::newConnection, server, [server, show_requested] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, show_requested] {
                // A request is one short line; anything longer is not one of ours.
                constexpr qint64 longest = 64;
                if (socket->bytesAvailable() > longest) {
                    socket->abort();
                    return;
                }
                if (!socket->canReadLine()) return;
                const QByteArray line = socket->readLine(longest);
                if (line.toStdString() == show_request) show_requested();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

}  // namespace ordovan::shell::qt
