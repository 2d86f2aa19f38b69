#include "platform/media_backend.h"

// DirectShow comes with Windows, MP3 decoder included.
QString missingMediaBackendPieces()
{
    return QString();
}
