// Where the mouse goes: hot spots take the left button only, the other buttons drag the window,
// and the menu opens when the right button is released. Events enter through the window system's
// door (QWindow), so Qt delivers them to the widget under the pointer and sends the menu request
// at the press, as it does on X11.
#include "pet_fixture.h"
#include "window/TavelinMain.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

bool menuShown(pet_init &pet)
{
    return pet.submenu && pet.submenu->isVisible();
}

} // namespace

class MouseRoutingTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void leftClickFiresAHotSpotWithoutDragging();
    void otherButtonsDragOverAHotSpot_data();
    void otherButtonsDragOverAHotSpot();
    void rightDragMovesThenOpensTheMenuAtTheRelease_data();
    void rightDragMovesThenOpensTheMenuAtTheRelease();
    void rightClickOpensTheMenu_data();
    void rightClickOpensTheMenu();
    void rightClickOnTheBarOpensNoMenu();
    void menuKeyOpensTheMenuAtOnce();

private:
    // A position in window coordinates over a widget of the window.
    QPoint over(QWidget *widget, QPoint at = QPoint(-1, -1)) const;
    void press(Qt::MouseButton button, QPoint windowPos);
    void moveTo(QPoint windowPos);
    void release(Qt::MouseButton button, QPoint windowPos);

    testsupport::PetFixture m_fixture;
};

void MouseRoutingTest::init()
{
    QVERIFY2(m_fixture.setUp(QPoint(20, 10)), qPrintable(m_fixture.error()));
}

void MouseRoutingTest::cleanup()
{
    m_fixture.tearDown();
}

QPoint MouseRoutingTest::over(QWidget *widget, QPoint at) const
{
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    return widget->mapTo(&m_fixture.pet(), at);
}

// The pointer is where the event happens, as on a real screen.
void MouseRoutingTest::press(Qt::MouseButton button, QPoint windowPos)
{
    QCursor::setPos(m_fixture.pet().mapToGlobal(windowPos));
    QTest::mousePress(m_fixture.pet().windowHandle(), button, Qt::NoModifier, windowPos);
}

void MouseRoutingTest::moveTo(QPoint windowPos)
{
    QCursor::setPos(m_fixture.pet().mapToGlobal(windowPos));
    QTest::mouseMove(m_fixture.pet().windowHandle(), windowPos);
}

void MouseRoutingTest::release(Qt::MouseButton button, QPoint windowPos)
{
    QCursor::setPos(m_fixture.pet().mapToGlobal(windowPos));
    QTest::mouseRelease(m_fixture.pet().windowHandle(), button, Qt::NoModifier, windowPos);
}

void MouseRoutingTest::leftClickFiresAHotSpotWithoutDragging()
{
    pet_init &pet = m_fixture.pet();
    const QPoint start = pet.pos();
    QSignalSpy clicked(pet.laugh_button, &QPushButton::clicked);
    const QPoint at = over(pet.laugh_button);
    press(Qt::LeftButton, at);
    QCOMPARE(pet.mouselag, 0);
    QVERIFY(!pet._startPos);
    moveTo(at + QPoint(30, 20));
    QCOMPARE(pet.pos(), start);
    moveTo(at);
    release(Qt::LeftButton, at);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(pet.AnimeFlag, 5);
    QCOMPARE(pet.pos(), start);
    QVERIFY(!menuShown(pet));
}

void MouseRoutingTest::otherButtonsDragOverAHotSpot_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("opensMenu");
    QTest::newRow("right") << Qt::RightButton << true;
    QTest::newRow("middle") << Qt::MiddleButton << false;
}

void MouseRoutingTest::otherButtonsDragOverAHotSpot()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, opensMenu);
    pet_init &pet = m_fixture.pet();
    QSignalSpy clicked(pet.talk2_button, &QPushButton::clicked);
    const QPoint start = pet.pos();
    const QPoint grab = over(pet.talk2_button);
    press(button, grab);
    QCOMPARE(pet.mouselag, 1);
    QCOMPARE(pet._startPos, std::optional<QPoint>(grab));
    QVERIFY(!menuShown(pet));
    moveTo(grab + QPoint(70, 40)); // the window follows, so the grab point is under it again
    QCOMPARE(pet.pos(), start + QPoint(70, 40));
    release(button, grab);
    QCOMPARE(pet.mouselag, 0);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(menuShown(pet), opensMenu);
}

void MouseRoutingTest::rightDragMovesThenOpensTheMenuAtTheRelease_data()
{
    QTest::addColumn<QPoint>("step");
    QTest::newRow("right and down") << QPoint(120, 60);
    QTest::newRow("left and up") << QPoint(-5, -3); // the menu must fit on the screen
}

void MouseRoutingTest::rightDragMovesThenOpensTheMenuAtTheRelease()
{
    QFETCH(QPoint, step);
    pet_init &pet = m_fixture.pet();
    const QPoint start = pet.pos();
    // On the figure, beside every hot spot (on X11 the window takes clicks only where she is
    // painted).
    const QPoint grab = over(pet.giflabel, QPoint(175, 100));
    QCOMPARE(pet.childAt(grab), pet.giflabel);
    press(Qt::RightButton, grab);
    QCOMPARE(pet.mouselag, 1);
    QVERIFY(!menuShown(pet));
    for (int i = 0; i < 3; ++i) {
        moveTo(grab + step);
        QVERIFY(!menuShown(pet));
    }
    QCOMPARE(pet.pos(), start + 3 * step);
    const QPoint releasedAt = pet.mapToGlobal(grab);
    release(Qt::RightButton, grab);
    QVERIFY(menuShown(pet));
    QCOMPARE(pet.submenu->pos(), releasedAt);
    QCOMPARE(pet.pos(), start + 3 * step);
    QCOMPARE(pet.mouselag, 0);
}

void MouseRoutingTest::rightClickOpensTheMenu_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("on the image") << "image";
    QTest::newRow("over a hot spot") << "hot spot";
    QTest::newRow("over the inactive welcome spot") << "welcome";
}

void MouseRoutingTest::rightClickOpensTheMenu()
{
    QFETCH(QString, where);
    pet_init &pet = m_fixture.pet();
    const QPoint start = pet.pos();
    const QPoint at = where == "image" ? over(pet.giflabel, QPoint(175, 330))
            : where == "welcome"       ? over(pet.welcome)
                                       : over(pet.neck_button);
    press(Qt::RightButton, at);
    QVERIFY(!menuShown(pet));
    release(Qt::RightButton, at);
    QVERIFY(menuShown(pet));
    QCOMPARE(pet.submenu->pos(), pet.mapToGlobal(at));
    QCOMPARE(pet.pos(), start);
    QCOMPARE(pet.AnimeFlag, 0); // no hot spot fired
}

void MouseRoutingTest::rightClickOnTheBarOpensNoMenu()
{
    pet_init &pet = m_fixture.pet();
    const int alone = pet.height();
    m_fixture.chooseTrack("sing");
    QTRY_VERIFY(pet.music_name_label->isVisible());
    QTRY_VERIFY(pet.height() > alone);
    const QMenu *shownBefore = pet.submenu;

    const QPoint at = over(pet.music_name_label, QPoint(2, 2));
    press(Qt::RightButton, at);
    QCOMPARE(pet.mouselag, 1); // it still drags
    release(Qt::RightButton, at);
    QCOMPARE(pet.submenu, shownBefore);
    QVERIFY(!menuShown(pet));

    // Neither does a release after the right press on the bar, once the left button drags.
    press(Qt::LeftButton, over(pet.giflabel, QPoint(175, 100)));
    release(Qt::RightButton, over(pet.giflabel, QPoint(175, 100)));
    QVERIFY(!menuShown(pet));
}

void MouseRoutingTest::menuKeyOpensTheMenuAtOnce()
{
    pet_init &pet = m_fixture.pet();
    const QPoint pointer = pet.mapToGlobal(QPoint(300, 200));
    QCursor::setPos(pointer);
    // What the platform sends for the keyboard's Menu key: a request to the focused widget.
    pet.head_button->setFocus();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, pet.head_button->rect().center());
    QApplication::sendEvent(pet.head_button, &request);
    QVERIFY(menuShown(pet));
    QCOMPARE(pet.submenu->pos(), pointer);
}

QTEST_MAIN(MouseRoutingTest)
#include "tst_mouse_routing.moc"
