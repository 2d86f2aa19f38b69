#include "platform/free_memory.h"

#include <malloc.h>

void returnFreedMemory()
{
    // The C runtime's heap decommits its free blocks.
    _heapmin();
}
