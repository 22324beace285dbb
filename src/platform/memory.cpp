#include "platform/memory.h"

#include <malloc.h>

namespace ordovan::platform {

void return_free_memory() {
#if defined(_WIN32)
    (void)_heapmin();
#elif defined(__GLIBC__)
    (void)malloc_trim(0);
#endif
}

}  // namespace ordovan::platform
