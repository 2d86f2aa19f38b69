// The pet window: its settings and layout at start-up, and dragging it with the mouse.
#include "pet_fixture.h"
#include "platform/screen_scale.h"
#include "window/TavelinMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

// Sends a mouse event as the window system would: the position is the pointer's global position
// seen from the receiving widget at this moment.
void sendMouse(QWidget *receiver, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
               const QPoint &globalPos)
{
    const QPoint local = receiver->mapFromGlobal(globalPos);
    QMouseEvent event(type, local, receiver->window()->mapFromGlobal(globalPos), globalPos, button,
                      held, Qt::NoModifier);
    QApplication::sendEvent(receiver, &event);
}

} // namespace

class WindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void settingsAndLayoutAtStartUp();
    void dragKeepsTheGrabbedPointUnderThePointer_data();
    void dragKeepsTheGrabbedPointUnderThePointer();
    void dragOutrunsTheWindowSystem();
    void otherButtonsNeverDrag();
    void releaseEndsTheDrag();
    void bothBandsFitHerLargestSize();
    void scaleFactorFitsTheWorkArea_data();
    void scaleFactorFitsTheWorkArea();
    void windowManagerCloseIsTheFarewell();
    void quitFromThePlatformClosesAtOnce();

private:
    testsupport::PetFixture m_fixture;
};

void WindowTest::init()
{
    QVERIFY2(m_fixture.setUp(QPoint(200, 150)), qPrintable(m_fixture.error()));
}

void WindowTest::cleanup()
{
    m_fixture.tearDown();
}

void WindowTest::settingsAndLayoutAtStartUp()
{
    pet_init &pet = m_fixture.pet();
    QVERIFY(pet.isWindow());
    QVERIFY(!pet.parentWidget());
    QCOMPARE(pet.windowFlags() & ~Qt::WindowType_Mask, Qt::FramelessWindowHint);
    QCOMPARE(pet.windowType(), Qt::Window);
    QVERIFY(pet.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!pet.hasMouseTracking());

    QCOMPARE(pet.giflabel->size(), QSize(720, 600));
    QVERIFY(!pet.giflabel->hasScaledContents());
    QCOMPARE(pet.giflabel->parentWidget(), &pet);
    QCOMPARE(pet.mouselag, 0);
    QVERIFY(!pet._startPos);
    QVERIFY(!pet._endPos);

    // Both bands are hidden: the window is the image label inside the layout's margins.
    auto *mainbox = qobject_cast<QVBoxLayout *>(pet.layout());
    QVERIFY(mainbox);
    QCOMPARE(mainbox->count(), 3);
    QVERIFY(mainbox->itemAt(0)->layout());
    QCOMPARE(mainbox->itemAt(1)->widget(), pet.giflabel);
    QVERIFY(mainbox->itemAt(2)->layout());
    const QMargins margins = mainbox->contentsMargins();
    QCOMPARE(pet.size(),
             QSize(720 + margins.left() + margins.right(), 600 + margins.top() + margins.bottom()));
    const QList<QWidget *> children
            = pet.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (child != pet.giflabel && !child->isWindow())
            QVERIFY2(!child->isVisible(), qPrintable(child->metaObject()->className()));
    }
}

void WindowTest::dragKeepsTheGrabbedPointUnderThePointer_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("onTheImage"); // pressed on the image label rather than the margin
    QTest::newRow("left on the image") << Qt::LeftButton << true;
    QTest::newRow("middle on the image") << Qt::MiddleButton << true;
    QTest::newRow("right on the image") << Qt::RightButton << true;
    QTest::newRow("left on the margin") << Qt::LeftButton << false;
}

void WindowTest::dragKeepsTheGrabbedPointUnderThePointer()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, onTheImage);
    pet_init &pet = m_fixture.pet();
    const QPoint grab = onTheImage
            ? pet.giflabel->geometry().topLeft() + QPoint(5, 5) // no hot spot there
            : QPoint(2, 2);
    QPoint pointer = pet.mapToGlobal(grab);
    QWidget *pressed = onTheImage ? static_cast<QWidget *>(pet.giflabel) : &pet;
    sendMouse(pressed, QEvent::MouseButtonPress, button, button, pointer);
    QCOMPARE(pet.mouselag, 1);
    QCOMPARE(pet._startPos, std::optional<QPoint>(grab));

    // A long, fast path: big jumps in every direction, the window following each one.
    const QVector<QPoint> steps {{1, 0}, {350, 120}, {-600, 40}, {0, -333}, {900, 500}, {-1, -1}};
    for (const QPoint &step : steps) {
        pointer += step;
        sendMouse(&pet, QEvent::MouseMove, Qt::NoButton, button, pointer);
        QCOMPARE(pet.mapToGlobal(grab), pointer);
        QCOMPARE(pet._endPos, std::optional<QPoint>(step));
    }
    sendMouse(&pet, QEvent::MouseButtonRelease, button, Qt::NoButton, pointer);
    QCOMPARE(pet.mouselag, 0);
}

// While the window system has yet to carry out the latest move, it reports the pointer in window
// coordinates counted from the window's old place. The drag still follows the pointer exactly.
void WindowTest::dragOutrunsTheWindowSystem()
{
    pet_init &pet = m_fixture.pet();
    const QPoint grab = pet.giflabel->geometry().topLeft() + QPoint(5, 5);
    QPoint pointer = pet.mapToGlobal(grab);
    sendMouse(&pet, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, pointer);
    for (int step = 0; step < 5; ++step) {
        const QPoint placeKnownToTheSystem = pet.pos() - QPoint(12, 6); // one move behind
        pointer += QPoint(12, 6);
        const QPoint staleLocal = pointer - placeKnownToTheSystem;
        QMouseEvent event(QEvent::MouseMove, staleLocal, staleLocal, pointer, Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&pet, &event);
        QCOMPARE(pet.mapToGlobal(grab), pointer);
    }
    sendMouse(&pet, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, pointer);
}

void WindowTest::otherButtonsNeverDrag()
{
    pet_init &pet = m_fixture.pet();
    const QPoint start = pet.pos();
    QPoint pointer = pet.mapToGlobal(QPoint(10, 10));
    for (Qt::MouseButton side : {Qt::BackButton, Qt::ForwardButton}) {
        sendMouse(&pet, QEvent::MouseButtonPress, side, side, pointer);
        QCOMPARE(pet.mouselag, 0);
        QVERIFY(!pet._startPos);
        pointer += QPoint(80, 60);
        sendMouse(&pet, QEvent::MouseMove, Qt::NoButton, side, pointer);
        sendMouse(&pet, QEvent::MouseButtonRelease, side, Qt::NoButton, pointer);
        QCOMPARE(pet.pos(), start);
    }
}

void WindowTest::releaseEndsTheDrag()
{
    pet_init &pet = m_fixture.pet();
    QPoint pointer = pet.mapToGlobal(QPoint(10, 10));
    sendMouse(&pet, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, pointer);
    pointer += QPoint(30, 30);
    sendMouse(&pet, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, pointer);
    // A side button's release does not end a drag of the left button.
    sendMouse(&pet, QEvent::MouseButtonRelease, Qt::BackButton, Qt::LeftButton, pointer);
    QCOMPARE(pet.mouselag, 1);
    sendMouse(&pet, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, pointer);
    QCOMPARE(pet.mouselag, 0);
    QVERIFY(!pet._startPos);
    QVERIFY(!pet._endPos);

    const QPoint after = pet.pos();
    sendMouse(&pet, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, pointer + QPoint(50, 50));
    QCOMPARE(pet.pos(), after);
}

// The scale factor is chosen so that her window at its largest fits the screen: with both bands
// shown, the window stays inside the size that choice counts on.
void WindowTest::bothBandsFitHerLargestSize()
{
    pet_init &pet = m_fixture.pet();
    m_fixture.chooseTrack("music");
    pet.clock();
    QTRY_VERIFY(pet.music_exit_button->isVisible() && pet.hour_edit->isVisible());
    QTRY_VERIFY(pet.height() > 700);
    qInfo("her window with both bands: %dx%d (counted on: %dx%d)", pet.width(), pet.height(),
          pet_init::largestSize.width(), pet_init::largestSize.height());
    QVERIFY(pet.width() <= pet_init::largestSize.width());
    QVERIFY(pet.height() <= pet_init::largestSize.height());
}

void WindowTest::scaleFactorFitsTheWorkArea_data()
{
    QTest::addColumn<double>("asked");
    QTest::addColumn<QSize>("workArea");
    QTest::addColumn<double>("factor");
    QTest::newRow("1366x768, a task bar of 40") << 1.0 << QSize(1366, 728) << 0.91;
    QTest::newRow("1920x1080 at 100 %") << 1.0 << QSize(1920, 1040) << 1.0;
    QTest::newRow("1920x1080 at 150 %") << 1.5 << QSize(1920, 1020) << 1.27;
    QTest::newRow("3840x2160 at 200 %") << 2.0 << QSize(3840, 2080) << 2.0;
    QTest::newRow("1024x600, no lower than 0.75") << 1.0 << QSize(1024, 560) << 0.75;
    QTest::newRow("72 DPI asks for less: her natural size") << 0.75 << QSize(1920, 1040) << 1.0;
    QTest::newRow("no work area known") << 1.25 << QSize() << 1.25;
}

// The factor she is drawn at: the one asked for, lowered until her largest window fits the work
// area, down to 0.75 and no further.
void WindowTest::scaleFactorFitsTheWorkArea()
{
    QFETCH(double, asked);
    QFETCH(QSize, workArea);
    QFETCH(double, factor);
    QCOMPARE(fittingScaleFactor(asked, workArea, pet_init::largestSize), factor);
}

// Alt+F4 or a task bar's close reaches her as a close event: she says goodbye and stays until the
// farewell's tick; a second close does not put the end off.
void WindowTest::windowManagerCloseIsTheFarewell()
{
    pet_init &pet = m_fixture.pet();
    QCloseEvent close;
    QCoreApplication::sendEvent(&pet, &close);
    QVERIFY(!close.isAccepted());
    QCOMPARE(pet.endflag, 1);
    QVERIFY(pet.isVisible());
    QCOMPARE(pet.giflabel->movie(), pet.gif0);
    QCOMPARE(pet.timer->interval(), 2000);

    QTest::qWait(300);
    const int remaining = pet.timer->remainingTime();
    QCloseEvent again;
    QCoreApplication::sendEvent(&pet, &again);
    QVERIFY(!again.isAccepted());
    QVERIFY(pet.timer->remainingTime() <= remaining);
}

// The session manager's end of the session makes Qt quit, which closes the windows first: she
// closes at once, without the farewell.
void WindowTest::quitFromThePlatformClosesAtOnce()
{
    pet_init &pet = m_fixture.pet();
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    QVERIFY(!pet.isVisible());
    QCOMPARE(pet.endflag, 0);
}

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
