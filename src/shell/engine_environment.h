// What Qt and its web engine read from the environment, chosen before any thread starts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ordovan::shell {

// The engine reaches "localhost" at `localhost_address` only: a server that another program
// opens on the other loopback address is never contacted. Without graphics hardware, nothing
// of GL is loaded. What the engine itself sets as it starts is set already, so that the
// environment's table does not change under the threads running by then. Children started
// through platform::Process see the environment the shell was started with.
void choose_engine_environment(std::string_view localhost_address);

// The variable the engine takes its switches from.
inline constexpr std::string_view engine_switches_variable = "QTWEBENGINE_CHROMIUM_FLAGS";

// The switches as the engine reads them: split at spaces outside double quotes (a word keeps
// its quotes).
std::vector<std::string> engine_switch_words(std::string_view switches);

// Whether the pages are composed in software: no graphics hardware, and no other choice made
// in the environment. GL, carried out by the processor there, would only add work.
bool composes_in_software();

// A message Qt prints at every start because of the choices above, which tells nobody
// anything.
bool expected_engine_message(std::string_view message);

}  // namespace ordovan::shell
