// Included before every C++ file of the MinGW build: takes away the NOMINMAX that MinGW's
// libstdc++ defines by itself (bits/os_defines.h), so that NOMINMAX is set only where the
// project's definitions set it, as with MSVC.
#ifdef NOMINMAX
#define ORDOVAN_NOMINMAX_GIVEN
#endif
#include <bits/c++config.h>
#ifndef ORDOVAN_NOMINMAX_GIVEN
#undef NOMINMAX
#endif
