#include "window/TavelinMain.h"

#include <QLabel>
#include <QMouseEvent>

void pet_init::setUpContextMenu()
{
    giflabel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(giflabel, &QWidget::customContextMenuRequested, this, &pet_init::subMenuEvent);
}

void pet_init::subMenuEvent() {}

void pet_init::showcontextmenu(QPoint) {}

void pet_init::contextMenuButtonReleased(QMouseEvent *) {}
