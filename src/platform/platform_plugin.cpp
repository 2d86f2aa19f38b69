// The platform Qt starts on, and her own word where none can start.
#include "platform/platform_plugin.h"

#include <QCoreApplication>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool userChosePlatform(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

[[noreturn]] void endForWantOfADesktop()
{
    std::fprintf(stderr, "tavelin: %s\n", desktopplatform::noDesktopSentence().constData());
    std::fflush(stderr);
    // Nothing of hers runs yet, and Qt may be half way through its start: no clean-up to do, and
    // none of Qt's to trust.
    std::_Exit(1);
}

// What Qt says while its platform starts, kept back: on a platform that fails, the warnings of
// each plugin tried end in an abort, and her own sentence says it better. Once the platform has
// started they are said after all, in their order.
struct StartMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};
QVector<StartMessage> keptMessages;
QtMessageHandler handlerBeforeTheStart = nullptr;

void keepStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg)
        endForWantOfADesktop();
    keptMessages.push_back({type, QByteArray(context.category), text});
}

void sayKeptMessages()
{
    qInstallMessageHandler(handlerBeforeTheStart);
    for (const StartMessage &message : qAsConst(keptMessages)) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (handlerBeforeTheStart)
            handlerBeforeTheStart(message.type, context, message.text);
        else
            std::fprintf(stderr, "%s\n",
                         qPrintable(qFormatLogMessage(message.type, context, message.text)));
    }
    keptMessages.clear();
}

// The application object's constructor runs the pre-routines once its platform has started.
void watchThePlatformStart()
{
    handlerBeforeTheStart = qInstallMessageHandler(keepStartMessage);
    qAddPreRoutine(sayKeptMessages);
}

} // namespace

void choosePlatformPlugin(int argc, char **argv)
{
    if (!userChosePlatform(argc, argv)) {
        const QByteArray platforms = desktopplatform::platformsToTry();
        if (platforms.isNull())
            endForWantOfADesktop();
        if (!platforms.isEmpty())
            qputenv("QT_QPA_PLATFORM", platforms);
    }
    watchThePlatformStart();
}

void avoidOpenGlOnX11()
{
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}
