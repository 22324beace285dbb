// MinGW-w64's <windows.h> with the min and max macros that the Windows SDK's defines for C++
// unless NOMINMAX is set (MinGW's leaves them out of C++ altogether): a file that the MSVC build
// would not compile fails in the MinGW build too.
#include_next <windows.h>

#ifndef NOMINMAX
#ifndef max
#define max(a, b) (((a) > (b)) ? (a) : (b))
#endif
#ifndef min
#define min(a, b) (((a) < (b)) ? (a) : (b))
#endif
#endif
