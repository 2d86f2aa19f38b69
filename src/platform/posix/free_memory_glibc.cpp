#include "platform/free_memory.h"

#include <malloc.h>

void returnFreedMemory()
{
    // glibc gives back only the free top of its main heap by itself, and raises the size it maps
    // separately after large blocks are freed, so large buffers end up in the heap's middle.
    malloc_trim(0);
}
