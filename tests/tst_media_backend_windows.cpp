// Qt's DirectShow player builds its graphs on worker threads that never enter a COM apartment.
// A thread like that can make a filter graph once the media backend is prepared, however many
// such threads have come and gone meanwhile; before, in a process where no thread holds the
// multithreaded apartment, it cannot (CO_E_NOTINITIALIZED), which is how a voice clip once went
// to InvalidMedia under Wine on a busy machine.
#include "platform/media_backend.h"

#include <QtTest>

#include <objbase.h>
#include <strmif.h>
#include <uuids.h>

#include <thread>

namespace {

// What CoCreateInstance of a filter graph gives on a new thread that never initialises COM, as
// Qt's DirectShow worker thread does.
HRESULT filterGraphFromAnUninitialisedThread()
{
    HRESULT result = E_FAIL;
    std::thread worker([&result] {
        IGraphBuilder *graph = nullptr;
        result = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGraphBuilder, reinterpret_cast<void **>(&graph));
        if (graph)
            graph->Release();
    });
    worker.join();
    return result;
}

} // namespace

class TestMediaBackendWindows : public QObject
{
    Q_OBJECT

private slots:
    void workerThreadsBuildGraphsOncePrepared();
};

void TestMediaBackendWindows::workerThreadsBuildGraphsOncePrepared()
{
    // The GUI thread is in a single-threaded apartment, as Qt's DirectShow plugin puts it; that
    // gives the other threads nothing.
    QVERIFY(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    const HRESULT before = filterGraphFromAnUninitialisedThread();
    qInfo("a filter graph on an uninitialised thread before: 0x%08lx", ulong(before));
    QCOMPARE(ulong(before), ulong(CO_E_NOTINITIALIZED));

    prepareMediaBackend();
    prepareMediaBackend(); // a second call changes nothing
    for (int i = 0; i < 20; ++i) {
        const HRESULT after = filterGraphFromAnUninitialisedThread();
        QVERIFY2(SUCCEEDED(after),
                 qPrintable(QStringLiteral("thread %1: 0x%2")
                                    .arg(i)
                                    .arg(ulong(after), 8, 16, QLatin1Char('0'))));
    }
    CoUninitialize();
}

QTEST_GUILESS_MAIN(TestMediaBackendWindows)
#include "tst_media_backend_windows.moc"
