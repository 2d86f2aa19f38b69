// The context menu: its items, the track entries it lists, where it opens, and what a second
// request does to the first menu.
#include "pet_fixture.h"
#include "test_asset_tree.h"
#include "test_platform.h"
#include "window/TavelinMain.h"

#include <QAccessible>
#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// What the menu shows for each of its actions, as a screen reader reads it off the screen.
QStringList shownTexts(QMenu *menu)
{
    QStringList texts;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; accessible && i < accessible->childCount(); ++i)
        texts << accessible->child(i)->text(QAccessible::Name);
    return texts;
}

QStringList actionTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (QAction *action : actions)
        texts << action->text();
    return texts;
}

void deletePostponed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class ContextMenuTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void itemsInOrder();
    void entriesFollowTheCatalogue();
    void namesShownExactly();
    void entriesReachTheirSlots();
    void secondRequestReplacesTheFirst();
    void opensAtThePointer();

private:
    // Builds the window once a test has made the asset tree its own, the pointer over it.
    void makePet();

    testsupport::PetFixture m_fixture;
};

void ContextMenuTest::init()
{
    QVERIFY2(m_fixture.setUpAssets(), qPrintable(m_fixture.error()));
}

void ContextMenuTest::makePet()
{
    QVERIFY2(m_fixture.setUpPet(), qPrintable(m_fixture.error()));
    QCursor::setPos(m_fixture.pet().mapToGlobal(QPoint(100, 100)));
}

void ContextMenuTest::cleanup()
{
    m_fixture.tearDown();
}

void ContextMenuTest::itemsInOrder()
{
    makePet();
    pet_init &pet = m_fixture.pet();
    QVERIFY(!pet.submenu);
    QVERIFY(pet.sings.isEmpty() && pet.bgms.isEmpty() && pet.musics.isEmpty()
            && pet.chaos.isEmpty());
    pet.subMenuEvent();
    QMenu *menu = pet.submenu;
    QVERIFY(menu);
    QCOMPARE(menu->parent(), &pet);
    QCOMPARE(actionTexts(menu->actions()),
             QStringList({"小猫咪闹钟", "狐歌", "狐狸BGM", "竖笛狐", "狐言乱语", "退出"}));
    QCOMPARE(shownTexts(menu),
             QStringList({"小猫咪闹钟", "狐歌", "狐狸BGM", "竖笛狐", "狐言乱语", "退出"}));
    QCOMPARE(menu->actions().last(), pet.exits);
    const QStringList categories {"sing", "bgm", "music", "chaos"}; // in the menu's order
    for (int i = 0; i < menu->actions().size(); ++i) {
        QAction *item = menu->actions().at(i);
        QVERIFY(!item->isSeparator());
        QVERIFY(item->icon().isNull());
        QVERIFY(!item->isCheckable());
        const bool isSubmenu = i >= 1 && i <= 4;
        QCOMPARE(item->menu() != nullptr, isSubmenu);
        if (isSubmenu) {
            QCOMPARE(item->menu()->parent(), menu);
            QCOMPARE(item->menu()->actions(), m_fixture.entries(categories.at(i - 1)));
        } else {
            QCOMPARE(item->parent(), menu);
        }
    }
    for (const QString &category : categories) {
        for (QAction *entry : m_fixture.entries(category)) {
            QVERIFY(entry->icon().isNull());
            QVERIFY(!entry->isCheckable());
            QVERIFY(entry->shortcut().isEmpty());
            QVERIFY(entry->parent() == entry->associatedWidgets().value(0));
        }
    }
}

void ContextMenuTest::entriesFollowTheCatalogue()
{
    // One category empty, one with more tracks than the test tree has.
    QDir bgm(m_fixture.assets().filePath("music/bgm"));
    for (const QString &clip : testassets::clipNames("bgm"))
        QVERIFY(bgm.remove(clip));
    QDir music(m_fixture.assets().filePath("music/music"));
    for (const char *name : {"zz.mp3", "aa.mp3", "mm.mp3"})
        QVERIFY(QFile::copy(music.filePath("music1.mp3"), music.filePath(name)));
    makePet();
    pet_init &pet = m_fixture.pet();
    pet.subMenuEvent();

    struct Category
    {
        QString name;
        int count;
    };
    // In the menu's order.
    const QVector<Category> categories {{"sing", 2}, {"bgm", 0}, {"music", 5}, {"chaos", 2}};
    for (int i = 0; i < categories.size(); ++i) {
        const QList<QAction *> &entries = m_fixture.entries(categories.at(i).name);
        QCOMPARE(entries.size(), categories.at(i).count);
        // The catalogue's order, index for index.
        QCOMPARE(actionTexts(entries), m_fixture.trackNames(categories.at(i).name));
        QMenu *submenu = pet.submenu->actions().at(i + 1)->menu();
        QCOMPARE(submenu->actions(), entries);
    }
    // The empty category's submenu is still listed.
    QCOMPARE(pet.submenu->actions().at(2)->text(), QString("狐狸BGM"));
    QVERIFY(pet.submenu->actions().at(2)->isVisible());
}

void ContextMenuTest::namesShownExactly()
{
    const QStringList names {"Fox & Friends", "a&&b", "v1.2..final.", "狐狸之歌（月夜）&晨", "&"};
    QDir sing(m_fixture.assets().filePath("music/sing"));
    for (const QString &clip : testassets::clipNames("sing"))
        QVERIFY(sing.remove(clip));
    for (const QString &name : names)
        QVERIFY(testassets::writeToneMp3(sing.filePath(name + ".mp3"), 1047, 0.2));
    // A name that reads as markup. Windows refuses '<' in file names; there an entity stands in,
    // which rich text would show as "<i>tilted".
    const QString markup = testplatform::refusedFileNameCharacters().contains('<')
            ? QStringLiteral("&lt;i&gt;tilted")
            : QStringLiteral("<i>tilted");
    QVERIFY(testassets::writeToneMp3(sing.filePath(markup + ".mp3"), 1047, 0.2));
    makePet();
    pet_init &pet = m_fixture.pet();
    pet.subMenuEvent();
    QMenu *singMenu = pet.submenu->actions().at(1)->menu();
    QCOMPARE(shownTexts(singMenu), pet.SingFileName);
    QCOMPARE(pet.SingFileName.size(), names.size() + 1);

    // The bar's label shows the same names, never reading them as markup.
    for (int i = 0; i < pet.sings.size(); ++i) {
        pet.sings.at(i)->trigger();
        QCOMPARE(pet.music_name_label->text(), pet.SingFileName.at(i));
        QCOMPARE(pet.music_name_label->textFormat(), Qt::PlainText);
    }
}

void ContextMenuTest::entriesReachTheirSlots()
{
    makePet();
    pet_init &pet = m_fixture.pet();
    pet.subMenuEvent();
    pet.musics.at(1)->trigger();
    QCOMPARE(pet.music_name_label->text(), pet.MusicFileName.at(1));
    QCOMPARE(pet.AnimeFlag, 12);
    pet.chaos.at(0)->trigger();
    QCOMPARE(pet.AnimeFlag, 14);
    pet.sings.at(1)->trigger();
    QCOMPARE(pet.AnimeFlag, 13);
    pet.bgms.at(0)->trigger();
    QCOMPARE(pet.AnimeFlag, 13);
    QCOMPARE(pet.music_name_label->text(), pet.BgmFileName.at(0));

    pet.submenu->actions().first()->trigger(); // "小猫咪闹钟" opens the alarm panel
    QVERIFY(pet.hour_edit->isVisible());
    QVERIFY(pet.clock_button->isVisible());

    pet.exits->trigger();
    pet.timer->stop(); // its next tick would end the test program
    QCOMPARE(pet.endflag, 1);
}

void ContextMenuTest::secondRequestReplacesTheFirst()
{
    makePet();
    pet_init &pet = m_fixture.pet();
    pet.subMenuEvent();
    QPointer<QMenu> first = pet.submenu;
    QPointer<QMenu> firstSongs = pet.submenu->actions().at(1)->menu();
    QPointer<QAction> firstExit = pet.exits;
    QPointer<QAction> firstEntry = pet.chaos.first();
    const QList<QAction *> firstSings = pet.sings;
    QVERIFY(first->isVisible());

    pet.subMenuEvent();
    QVERIFY(pet.submenu != first);
    QVERIFY(pet.exits != firstExit);
    for (QAction *entry : pet.sings)
        QVERIFY(!firstSings.contains(entry));
    QCOMPARE(pet.sings.size(), firstSings.size());
    QCOMPARE(pet.exits->parent(), pet.submenu);
    QVERIFY(pet.submenu->isVisible());
    QVERIFY(!first->isVisible());

    // The first menu goes with its submenus and entries; the one on screen stays.
    deletePostponed();
    QVERIFY(!first);
    QVERIFY(!firstSongs);
    QVERIFY(!firstExit);
    QVERIFY(!firstEntry);
    QVERIFY(pet.submenu);
    QVERIFY(pet.submenu->isVisible());
    QCOMPARE(pet.findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    pet.sings.at(0)->trigger();
    QCOMPARE(pet.music_name_label->text(), pet.SingFileName.at(0));
}

void ContextMenuTest::opensAtThePointer()
{
    makePet();
    pet_init &pet = m_fixture.pet();
    const QPoint pointer = pet.mapToGlobal(QPoint(150, 120));
    QCursor::setPos(pointer);
    // The position the request carries is not used; the pointer read while building is.
    emit pet.giflabel->customContextMenuRequested(QPoint(600, 500));
    QVERIFY(pet.submenu);
    QVERIFY(pet.submenu->isVisible());
    QCOMPARE(pet.submenu->pos(), pointer);

    const QPoint elsewhere = pointer + QPoint(40, -30);
    pet.showcontextmenu(elsewhere);
    QVERIFY(pet.submenu->isVisible());
    QCOMPARE(pet.submenu->pos(), elsewhere);
}

QTEST_MAIN(ContextMenuTest)
#include "tst_context_menu.moc"
