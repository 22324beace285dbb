// What the page learns about the tool: where it is, how it was found, its version.
#pragma once

#include "ombrel/records.h"

namespace ordovan::ombrel {

// Never fails: a tool that is not found gives `present` false, and a version probe that
// cannot run or exits non-zero leaves `version` null.
OmbrelInfo ombrel_info();

}  // namespace ordovan::ombrel
