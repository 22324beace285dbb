#include "shell/qt/instance_server.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <deque>
#include <memory>

#include "shell/handlers.h"
#include "shell/instance_requests.h"

namespace ordovan::shell::qt {

namespace {

void drop(QLocalSocket* socket) {
    socket->abort();
    socket->deleteLater();
}

}  // namespace

bool listen_for_later_launches(const std::string& name, std::function<void()> show_requested,
                               QObject* parent) {
    auto* server = new QLocalServer(parent);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString server_name = QString::fromStdString(name);
    QLocalServer::removeServer(server_name);
    if (!server->listen(server_name)) return false;
    // The connections being served, oldest first.
    auto serving = std::make_shared<std::deque<QLocalSocket*>>();
    QObject::connect(server, &QLocalServer::newConnection, server, [=] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            if (serving->size() == most_instance_connections) {
                drop(serving->front());
                serving->pop_front();
            }
            serving->push_back(socket);
            QObject::connect(socket, &QObject::destroyed, server,
                             [serving, socket] { std::erase(*serving, socket); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(instance_request_patience, socket, [socket] { drop(socket); });
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, show_requested] {
                constexpr auto longest = static_cast<qint64>(longest_instance_request);
                if (socket->bytesAvailable() > longest) {
                    drop(socket);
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
