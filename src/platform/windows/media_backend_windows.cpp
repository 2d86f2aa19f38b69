#include "platform/media_backend.h"
#include "platform/start_up_warming.h"

// DirectShow comes with Windows, MP3 decoder included.
QString missingMediaBackendPieces()
{
    return QString();
}

// Nothing is warmed: DirectShow's libraries are loaded as each player builds its first graph, and
// building one beforehand would need COM on the warming thread for what the system loads fast.
void warmUpMediaBackend() { }
