// The object that page script reaches through the web channel: command calls in, replies and
// events out, all as JSON text so that key order and every JSON kind survive the channel.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace ordovan::shell::qt {

class PageBridge : public QObject {
    Q_OBJECT
public:
    // What a message asks for: a command of the registry, or a method of the page
    // interface's groups ("fs.readTextFile", "window.minimize", ...).
    enum class Target { command, page_api };
    using InvokeHandler = std::function<void(Target target, const QString& call_id,
                                             const QString& name, const QString& arguments_json)>;
    explicit PageBridge(InvokeHandler on_invoke, QObject* parent = nullptr);

    Q_INVOKABLE void invoke(const QString& call_id, const QString& command,
                            const QString& arguments_json);
    Q_INVOKABLE void call(const QString& call_id, const QString& method,
                          const QString& arguments_json);
    // The page listens from now on.
    Q_INVOKABLE void pageReady();

    // Delivers the event now, or keeps it until the window's first page listens.
    void deliver(const QString& name, const QString& payload_json);

signals:
    void replied(const QString& call_id, bool ok, const QString& payload);
    void eventEmitted(const QString& name, const QString& payload_json);

private:
    InvokeHandler on_invoke_;
    bool page_ready_ = false;
    std::vector<std::pair<QString, QString>> kept_events_;
};

}  // namespace ordovan::shell::qt
