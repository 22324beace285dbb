// The page interface's groups as the Qt shell carries them out: app, fs, window, opener,
// dialog and event. They share the command channel with the page commands but never enter
// the command registry.
#pragma once

#include <string>
#include <string_view>

#include "platform/json.h"
#include "shell/handlers.h"

namespace ordovan::shell::qt {

class QtShell;
class ShellWindow;

// `method` is "<group>.<member>"; the reply is given exactly once.
void call_page_api(QtShell& shell, ShellWindow& caller, std::string_view method,
                   const platform::Json& arguments, const Reply& reply);

// The window group, on the calling window or on the window named by the `label` argument.
void call_window_api(QtShell& shell, ShellWindow& caller, std::string_view member,
                     const platform::Json& arguments, const Reply& reply);

// The dialog group: dialogs modal to the calling window, answered when the user closes them.
void call_dialog_api(ShellWindow& caller, std::string_view member, const platform::Json& arguments,
                     const Reply& reply);

// The answer for a method no group offers.
std::string unknown_method(std::string_view method);

}  // namespace ordovan::shell::qt
