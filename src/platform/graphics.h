// The machine's graphics, as far as drawing windows is concerned.
#pragma once

namespace ordovan::platform {

// Whether the machine has a graphics device that renders for this user. Without one, every
// drawing call made through OpenGL or Direct3D is carried out by the processor instead.
bool graphics_hardware_available();

}  // namespace ordovan::platform
