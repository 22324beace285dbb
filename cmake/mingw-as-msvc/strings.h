// MinGW-w64 has <strings.h>, the Windows SDK has none: a source file of the project that includes it
// for Windows fails here as it would with MSVC. The C++ library's own headers include it further
// down, which stays as it is.
#if __INCLUDE_LEVEL__ == 1
#error "<strings.h> is POSIX: the Windows SDK has none"
#endif
#include_next <strings.h>
