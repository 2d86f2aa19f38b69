// Prints where the nine active hot spots lie in the pet window built in the working directory,
// one line each: name, then the centre's x and y in window coordinates; first a line "label X Y"
// with where the image label's top left corner lies.
#include "window/TavelinMain.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pet_init pet;
    const std::pair<const char *, QPushButton *> spots[]
            = {{"head", pet.head_button},         {"head2", pet.head2_button},
               {"neck", pet.neck_button},         {"earleft", pet.earleft_button},
               {"earright", pet.earright_button}, {"laugh", pet.laugh_button},
               {"talk1", pet.talk1_button},       {"angry", pet.angry_button},
               {"talk2", pet.talk2_button}};
    const QPoint label = pet.giflabel->mapTo(&pet, QPoint(0, 0));
    std::printf("label %d %d\n", label.x(), label.y());
    for (const auto &[name, button] : spots) {
        const QPoint centre = button->mapTo(&pet, button->rect().center());
        std::printf("%s %d %d\n", name, centre.x(), centre.y());
    }
    return 0;
}
