#include "platform/media_backend.h"
#include "platform/start_up_warming.h"

#include <windows.h>

// DirectShow comes with Windows, MP3 decoder included.
QString missingMediaBackendPieces()
{
    return QString();
}

// Qt's DirectShow player builds each graph on a worker thread of its own that never enters a COM
// apartment (Qt initialises COM once, on the thread that loads the first player). The worker's
// calls then work only while some thread of the process is in the multithreaded apartment, and
// fail with CO_E_NOTINITIALIZED whenever none is: the clip being loaded goes to InvalidMedia and
// is not heard. Under Wine on a busy machine that happened every few clips. Holding the
// multithreaded apartment for the life of the process makes every such call work.
// CoIncrementMTAUsage came with Windows 8; where it is missing nothing is done.
void prepareMediaBackend()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    using IncrementMtaUsage = HRESULT(WINAPI *)(void **cookie);
    HMODULE ole = LoadLibraryW(L"ole32.dll"); // kept loaded, as COM keeps it
    auto increment = ole ? reinterpret_cast<IncrementMtaUsage>(
                             reinterpret_cast<void *>(GetProcAddress(ole, "CoIncrementMTAUsage")))
                         : nullptr;
    void *cookie = nullptr; // never given back: the apartment is held until the process ends
    if (increment)
        increment(&cookie);
}

// Nothing is warmed: DirectShow's libraries are loaded as each player builds its first graph, and
// building one beforehand would need COM on the warming thread for what the system loads fast.
void warmUpMediaBackend() { }

// Windows has no sound server whose absence its player would complain of.
void leaveServerComplaintsUnsaid() { }
