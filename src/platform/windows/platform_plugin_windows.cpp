// Windows has one desktop and Qt one platform for it.
#include "platform/platform_plugin.h"

namespace desktopplatform {

QByteArray platformsToTry()
{
    return QByteArray(""); // empty, not null: Qt picks its default
}

QByteArray noDesktopSentence()
{
    return QByteArrayLiteral("no desktop to show her on (Qt's Windows platform did not start)");
}

} // namespace desktopplatform
