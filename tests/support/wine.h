// Whether the test program runs under Wine, where a few Windows services say less than they do
// on Windows itself.
#pragma once

namespace ordovan::testing {

bool running_under_wine();

// Why a test of whom a port or a connection belongs to cannot run under Wine.
inline constexpr const char* wine_names_no_port_holder = "Wine's TCP tables give no owning process";

}  // namespace ordovan::testing
