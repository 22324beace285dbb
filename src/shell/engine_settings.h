// Settings of the web engine that help every page, chosen for the machine.
#pragma once

namespace ordovan::shell {

// How many threads draw a page's tiles. The engine takes one on a machine of two or three
// cores, where two draw the first screen of the interface sooner; past four, more do not help.
int raster_threads(unsigned cores);

}  // namespace ordovan::shell
