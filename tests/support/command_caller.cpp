#include "support/command_caller.h"

#include <chrono>
#include <future>
#include <memory>

namespace ordovan::testing {

using namespace std::chrono_literals;

CommandCaller::CommandCaller(shell::Shell& shell, std::shared_ptr<shell::FileHandoff> file_handoff)
    : shell_(shell),
      edition_(editions::default_edition()),
      file_handoff_(std::move(file_handoff)),
      state_(std::in_place, commands::SecurityToken::generate().value(),
             std::vector<std::string>{}) {}

// The worker pool ends with the state, after every task it runs.
CommandCaller::~CommandCaller() {
    state_.reset();
}

CommandAnswer CommandCaller::call(std::string name, std::string_view arguments,
                                  std::string window) {
    return dispatch({std::move(name), platform::Json::parse(arguments), std::move(window)});
}

CommandAnswer CommandCaller::call_page(std::string method, std::string_view arguments,
                                       PageCaller caller) {
    return dispatch({.name = std::move(method),
                     .arguments = platform::Json::parse(arguments),
                     .window_label = std::move(caller.window),
                     .target = shell::CallTarget::page_interface,
                     .page_origin = std::move(caller.origin),
                     .page_document = caller.document});
}

CommandAnswer CommandCaller::dispatch(shell::CommandCall call) {
    auto answer = std::make_shared<std::promise<CommandAnswer>>();
    std::future<CommandAnswer> answered = answer->get_future();
    commands::CommandContext context{
        shell_, *state_,
        config::ConfigStores{stores_ / "config.json", "Software\\Ordovan", stores_.path()},
        stores_ / "ui_state.json", edition_};
    context.file_handoff = file_handoff_;
    context.restart_backend = restart_backend;
    commands::dispatch_command(std::move(context), std::move(call),
                               shell::Reply([answer](bool ok, std::string payload) {
                                   answer->set_value({ok, std::move(payload)});
                               }));
    if (answered.wait_for(30s) != std::future_status::ready) {
        return rejected("no answer within half a minute");
    }
    return answered.get();
}

}  // namespace ordovan::testing
