#include "platform/media_backend.h"
#include "platform/start_up_warming.h"

#include <QStringList>
#include <QtGlobal>

#include <gst/gst.h>

#include <cstdio>
#include <utility>

// Qt's GStreamer service builds a playbin pipeline that decodes MP3 and plays into the sound
// server. When an element it needs is not installed, Qt only prints GStreamer's complaint and
// stays silent.
QString missingMediaBackendPieces()
{
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return QStringLiteral("GStreamer cannot start");
    struct Element
    {
        const char *name;
        const char *package;
    };
    const Element needed[] = {{"playbin", "gstreamer1.0-plugins-base"},
                              {"mpegaudioparse", "gstreamer1.0-plugins-good"},
                              {"mpg123audiodec", "gstreamer1.0-plugins-good"},
                              {"pulsesink", "gstreamer1.0-plugins-good"}};
    QStringList missing;
    QStringList packages;
    for (const Element &element : needed) {
        if (GstElementFactory *factory = gst_element_factory_find(element.name)) {
            gst_object_unref(factory);
            continue;
        }
        missing.append(QString::fromLatin1(element.name));
        if (!packages.contains(QString::fromLatin1(element.package)))
            packages.append(QString::fromLatin1(element.package));
    }
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("GStreamer has no %1; on Debian, install %2")
            .arg(missing.join(QStringLiteral(", ")), packages.join(QStringLiteral(" and ")));
}

// GStreamer needs nothing of the process beforehand.
void prepareMediaBackend() { }

void warmUpMediaBackend()
{
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return;
    // Making each element once loads its plugin, which the players' pipelines then find loaded.
    for (const char *name : {"playbin", "mpegaudioparse", "mpg123audiodec", "pulsesink"}) {
        if (GstElement *element = gst_element_factory_make(name, nullptr))
            gst_object_unref(element);
    }
}

namespace {

QtMessageHandler handlerBeforeHushing = nullptr;

// Qt's GStreamer player passes on the pulse sink's error as a warning, once per clip played:
// Warning: "Failed to connect: Connection refused".
void dropServerComplaints(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("Warning: \"Failed to connect: ")))
        return;
    if (handlerBeforeHushing)
        handlerBeforeHushing(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

} // namespace

void leaveServerComplaintsUnsaid()
{
    static bool hushed = false;
    if (std::exchange(hushed, true))
        return;
    handlerBeforeHushing = qInstallMessageHandler(dropServerComplaints);
}
