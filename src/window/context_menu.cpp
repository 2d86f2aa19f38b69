#include "window/TavelinMain.h"

#include "media/clip_categories.h"
#include "support/event_hook.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <array>

namespace {

// A QAction reads a single '&' as the mark of a shortcut letter; a track name must show as it is.
QString entryText(const QString &trackName)
{
    return QString(trackName).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

void pet_init::setUpContextMenu()
{
    giflabel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(giflabel, &QWidget::customContextMenuRequested, this, &pet_init::subMenuEvent);
    // The type is tested here: the label outlives the pet_init part of the window while the
    // window is destroyed, and no menu request comes then.
    giflabel->installEventFilter(new EventHook(giflabel, [this](QEvent *event) {
        return event->type() == QEvent::ContextMenu && holdMenuRequestUntilRelease(event);
    }));
}

// Windows asks for the menu when the right button is released; X11 asks at the press, and an
// open popup takes the pointer, so the window could never be dragged with the right button
// there. A request that comes while the right button is still held is therefore kept until the
// release, which is where Windows would have asked: one rule serves both platforms, and the
// keyboard's Menu key (no button held) still opens the menu at once.
bool pet_init::holdMenuRequestUntilRelease(QEvent *event)
{
    const auto *request = static_cast<QContextMenuEvent *>(event);
    if (request->reason() != QContextMenuEvent::Mouse
        || !(QGuiApplication::mouseButtons() & Qt::RightButton))
        return false;
    menuAwaitsRelease = true;
    return true;
}

void pet_init::contextMenuButtonReleased(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton || !menuAwaitsRelease)
        return;
    menuAwaitsRelease = false;
    subMenuEvent();
}

void pet_init::subMenuEvent()
{
    // The previous menu, with its submenus and entries, goes once control is back in the event
    // loop; the window refers only to the new one from here on.
    if (submenu) {
        submenu->hide();
        submenu->deleteLater();
    }
    submenu = new QMenu(this);

    auto *alarmEntry = new QAction(QStringLiteral("小猫咪闹钟"), submenu);
    exits = new QAction(QStringLiteral("退出"), submenu);
    std::array<QMenu *, trackCategoryCount> trackMenus {};
    for (int position = 1; position <= trackCategoryCount; ++position) {
        const ClipCategoryRow &category = trackCategoryAtMenuPosition(position);
        trackMenus[std::size_t(position - 1)]
                = new QMenu(QString::fromUtf8(category.submenuText), submenu);
    }

    submenu->addAction(alarmEntry);
    for (QMenu *trackMenu : trackMenus)
        submenu->addMenu(trackMenu);
    submenu->addAction(exits);

    for (int position = 1; position <= trackCategoryCount; ++position)
        addTrackEntries(trackMenus[std::size_t(position - 1)],
                        trackCategoryAtMenuPosition(position));

    connect(alarmEntry, &QAction::triggered, this, &pet_init::clock);
    connect(exits, &QAction::triggered, this, &pet_init::bye_bee);

    showcontextmenu(QCursor::pos());
}

void pet_init::addTrackEntries(QMenu *categoryMenu, const ClipCategoryRow &category)
{
    QList<QAction *> &entries = this->*(category.entries);
    const QStringList &names = this->*(category.names);
    entries = QList<QAction *>();
    const int count = qMin(this->*(category.count), names.size());
    for (int i = 0; i < count; ++i) {
        auto *entry = new QAction(entryText(names.at(i)), categoryMenu);
        entries.append(entry);
        categoryMenu->addAction(entry);
        connect(entry, &QAction::triggered, this, category.trackSlot);
    }
}

void pet_init::showcontextmenu(QPoint pos)
{
    // popup() places the top-left corner at pos and returns at once; the entries act through
    // their triggered signals.
    submenu->popup(pos);
}
