#include "media/clip_folder_scan.h"
#include "platform/end_requests.h"
#include "platform/pet_per_folder.h"
#include "platform/platform_plugin.h"
#include "platform/screen_scale.h"
#include "platform/start_up_warming.h"
#include "window/TavelinMain.h"
#include "window/scale_below_one.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    choosePlatformPlugin(argc, argv);
    avoidOpenGlOnX11();
    // On a scaled screen she keeps her size on the desktop, with her hot spots and bands, as far
    // as the screen has room for her.
    chooseScaleFactor(pet_init::largestSize);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    // Her images come in one size, with no "@2x" variants by file name. Qt looks for such a
    // suffix in the file's name after every image it reads, which for a movie is every frame.
    if (!qEnvironmentVariableIsSet("QT_HIGHDPI_DISABLE_2X_IMAGE_LOADING"))
        qputenv("QT_HIGHDPI_DISABLE_2X_IMAGE_LOADING", "1");
    StartUpWarming warming; // while the application connects to the display
    QApplication app(argc, argv);
    paintWindowsBelowScaleOne(app);
    quitOnEndRequests();
    // She reads everything from the working directory: one pet per folder.
    PetPerFolder onePet(QDir::current().canonicalPath());
    if (onePet.anotherPetRuns()) {
        std::printf("tavelin: she is already on the desktop for %s; she comes to the front\n",
                    qPrintable(QDir::toNativeSeparators(onePet.folder())));
        return 0;
    }
    try {
        pet_init pet; // shows itself at the end of its construction
        QObject::connect(&onePet, &PetPerFolder::startedAgain, &pet, [&pet] {
            petperfolder::beforeComingForward();
            pet.show();
            pet.raise();
            pet.activateWindow();
        });
        return app.exec();
    } catch (const ClipFolderError &error) {
        std::fprintf(stderr, "tavelin: %s\n", error.what());
        return 1;
    }
}
