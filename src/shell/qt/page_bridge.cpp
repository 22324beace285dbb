#include "shell/qt/page_bridge.h"

namespace ordovan::shell::qt {

PageBridge::PageBridge(InvokeHandler on_invoke, QObject* parent)
    : QObject(parent), on_invoke_(std::move(on_invoke)) {}

void PageBridge::invoke(const QString& call_id, const QString& command,
                        const QString& arguments_json) {
    on_invoke_(call_id, command, arguments_json);
}

}  // namespace ordovan::shell::qt
