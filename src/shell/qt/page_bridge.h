// The object that page script reaches through the web channel: command calls in, replies and
// events out, all as JSON text so that key order and every JSON kind survive the channel.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

#include "shell/handlers.h"

namespace ordovan::shell::qt {

class PageBridge : public QObject {
    Q_OBJECT
public:
    using InvokeHandler = std::function<void(CallTarget target, const QString& call_id,
                                             const QString& name, const QString& arguments_json)>;
    // The origin of the page shown now when it may use the channel, empty when it may not:
    // nothing reaches a page that may not.
    using GrantedOrigin = std::function<QString()>;
    PageBridge(InvokeHandler on_invoke, GrantedOrigin granted_origin, QObject* parent = nullptr);

    Q_INVOKABLE void invoke(const QString& call_id, const QString& command,
                            const QString& arguments_json);
    Q_INVOKABLE void call(const QString& call_id, const QString& method,
                          const QString& arguments_json);
    // The page listens from now on.
    Q_INVOKABLE void pageReady();

    // Delivers the event now, or keeps it until the window's first page listens; a kept event
    // goes only to a page of the origin it was sent to.
    void deliver(const QString& name, const QString& payload_json);
    // The page's document is gone (its process ended): events wait for the next one to listen.
    void document_gone() { page_ready_ = false; }

signals:
    void replied(const QString& call_id, bool ok, const QString& payload);
    void eventEmitted(const QString& name, const QString& payload_json);

private:
    struct KeptEvent {
        QString origin;
        QString name;
        QString payload_json;
    };

    InvokeHandler on_invoke_;
    GrantedOrigin granted_origin_;
    bool page_ready_ = false;
    std::vector<KeptEvent> kept_events_;
};

}  // namespace ordovan::shell::qt
