// Whether the test program runs under Wine, where a few Windows services say less than they do
// on Windows itself.
#pragma once

namespace ordovan::testing {

bool running_under_wine();

}  // namespace ordovan::testing
