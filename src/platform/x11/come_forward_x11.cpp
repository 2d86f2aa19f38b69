#include "platform/pet_per_folder.h"

#include <QX11Info>

// Qt stamps its request to activate a window with the time of the application's last input
// event; a pet the user has not touched for a while would be refused as stealing the focus.
void petperfolder::beforeComingForward()
{
    if (QX11Info::isPlatformX11())
        QX11Info::setAppUserTime(QX11Info::getTimestamp());
}
