// The animation state machine: start-up, every step of the tick, and the farewell.
#include "pet_fixture.h"
#include "character/frame_store.h"
#include "character/movie_table.h"
#include "gif_writer.h"
#include "platform/asset_paths.h"
#include "window/TavelinMain.h"
#include "support/event_hook.h"

#include <QBackingStore>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QLabel>
#include <QMediaPlayer>
#include <QMovie>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

constexpr int untouchedInterval = 777; // an interval no step uses: "left running"

// Puts the window into a state as a click or a track choice would: its movie shown and running.
void enterState(pet_init &pet, int state)
{
    QMovie *movie = movieOfState(pet, state);
    pet.giflabel->setMovie(movie);
    movie->start();
    pet.AnimeFlag = state;
    pet.timer->start(untouchedInterval);
}

// Runs one tick inside the application's event loop, as the program does, so the quit of a
// farewell tick ends that loop with its status.
int tickInEventLoop(pet_init &pet, qint64 *elapsedMsec)
{
    QElapsedTimer clock;
    QTimer::singleShot(0, &pet, [&] {
        clock.start();
        pet.finishgif();
        QTimer::singleShot(3000, &pet,
                           [] { QCoreApplication::exit(-1); }); // only if quit never came
    });
    const int status = QCoreApplication::exec();
    *elapsedMsec = clock.elapsed();
    return status;
}

} // namespace

class AnimationTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startUpGreets();
    void greetingCountsFromFirstExposure();
    void tick_data();
    void tick();
    void idleMovieIsNeverStopped();
    void unseenMovieRestsThenCatchesUp();
    void laterTicksInStateZeroChangeNothing();
    void farewell_data();
    void farewell();
    void secondFarewellRestartsTheCountdown();
    void labelRepaintsWhatTheFrameChanges();
    void onlyWhatIsShownIsDecoded();

private:
    testsupport::PetFixture m_fixture;
};

void AnimationTest::init()
{
    QVERIFY2(m_fixture.setUp(testsupport::PetFixture::Wait::No), qPrintable(m_fixture.error()));
}

void AnimationTest::cleanup()
{
    m_fixture.tearDown();
}

void AnimationTest::startUpGreets()
{
    pet_init &pet = m_fixture.pet();
    QCOMPARE(pet.AnimeFlag, 0);
    QCOMPARE(pet.endflag, 0);
    QCOMPARE(pet.giflabel->movie(), pet.gif0);
    QCOMPARE(pet.gif0->state(), QMovie::Running);
    QVERIFY(pet.timer->isActive());
    QCOMPARE(pet.timer->interval(), 2000);
    QVERIFY(!pet.timer->isSingleShot());
    QCOMPARE(pet.gif0->fileName(), assetFilePath("image/init1.gif"));
    QCOMPARE(pet.gif0->frameCount(), 2);
    QCOMPARE(pet.player->media().request().url(), assetUrl("music/welcome.mp3"));
    QCOMPARE(pet.player->volume(), 70);
    QVERIFY(pet.isVisible());
}

// A window that reaches the screen late (under Wine the media DLLs load in between) still shows
// the greeting for its whole 2000 ms: the count starts again when she is first on screen.
void AnimationTest::greetingCountsFromFirstExposure()
{
    pet_init &pet = m_fixture.pet();
    QVERIFY(pet.windowHandle());
    QVERIFY(!pet.windowHandle()->isExposed());
    QThread::msleep(700); // the event loop is held up, as by a slow start-up
    QElapsedTimer sinceExposed;
    QVERIFY(QTest::qWaitFor([&] { return pet.windowHandle()->isExposed(); }));
    sinceExposed.start();
    const int remaining = pet.timer->remainingTime();
    QCOMPARE(pet.AnimeFlag, 0);
    QCOMPARE(pet.giflabel->movie(), pet.gif0);
    QVERIFY2(remaining > 2000 - sinceExposed.elapsed() - 150,
             qPrintable(QString("%1 ms of the greeting left once on screen").arg(remaining)));
    // Later exposures change nothing.
    QTest::qWait(300);
    pet.hide();
    pet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pet));
    QVERIFY(pet.timer->remainingTime() < remaining - 200);
}

void AnimationTest::tick_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("stopped"); // state whose movie is stopped, -1 for none
    QTest::addColumn<int>("shown"); // state whose movie is then on the label
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("interval"); // untouchedInterval when the timer is left running

    QTest::newRow("0 greeting") << 0 << 0 << 1 << 0 << untouchedInterval;
    QTest::newRow("2 open-eyed talk") << 2 << 2 << 0 << 0 << 2000;
    QTest::newRow("3 left talk") << 3 << 3 << 10 << 10 << 2100;
    QTest::newRow("4 right talk") << 4 << 4 << 10 << 10 << 2000;
    QTest::newRow("5 laugh") << 5 << 5 << 1 << 1 << untouchedInterval;
    QTest::newRow("6 up talk") << 6 << 6 << 1 << 1 << untouchedInterval;
    QTest::newRow("9 closed-eyed talk") << 9 << 9 << 0 << 0 << 2000;
    QTest::newRow("10 wink") << 10 << 10 << 1 << 1 << untouchedInterval;
    QTest::newRow("11 sad") << 11 << 11 << 1 << 1 << untouchedInterval;
    QTest::newRow("1 idle") << 1 << -1 << 1 << 1 << untouchedInterval;
    QTest::newRow("12 recorder") << 12 << -1 << 12 << 12 << untouchedInterval;
    QTest::newRow("13 singing") << 13 << -1 << 13 << 13 << untouchedInterval;
    QTest::newRow("14 singing babble") << 14 << -1 << 14 << 14 << untouchedInterval;
}

void AnimationTest::tick()
{
    QFETCH(int, state);
    QFETCH(int, stopped);
    QFETCH(int, shown);
    QFETCH(int, next);
    QFETCH(int, interval);
    pet_init &pet = m_fixture.pet();
    enterState(pet, state);

    pet.finishgif();

    if (stopped >= 0 && stopped != shown)
        QCOMPARE(m_fixture.movie(stopped)->state(), QMovie::NotRunning);
    QCOMPARE(pet.giflabel->movie(), m_fixture.movie(shown));
    QCOMPARE(m_fixture.movie(shown)->state(), QMovie::Running);
    QCOMPARE(pet.AnimeFlag, next);
    QVERIFY(pet.timer->isActive());
    QCOMPARE(pet.timer->interval(), interval);
    QCOMPARE(pet.endflag, 0);
}

void AnimationTest::idleMovieIsNeverStopped()
{
    pet_init &pet = m_fixture.pet();
    pet.finishgif(); // greeting to idle
    QCOMPARE(pet.gif1->state(), QMovie::Running);
    for (int state : {2, 3, 4, 5, 6, 9, 11}) {
        enterState(pet, state);
        for (int tick = 0; tick < 3; ++tick) {
            pet.finishgif();
            QVERIFY(pet.gif1->state() != QMovie::NotRunning);
        }
    }
    QCOMPARE(pet.giflabel->movie(), pet.gif1);
    QCOMPARE(pet.gif1->state(), QMovie::Running);
}

void AnimationTest::unseenMovieRestsThenCatchesUp()
{
    pet_init &pet = m_fixture.pet();
    pet.finishgif(); // idle, with the state still 0
    pet.gif1->setSpeed(100);
    QSignalSpy idleFrames(pet.gif1, &QMovie::frameChanged);

    // A reaction hides the idle movie: it is not stopped, but it decodes nothing unseen.
    // The program notes the moment inside the click and again inside the tick that shows the
    // movie, so the time it counts lies between the shortest and the longest span the test can
    // measure around both calls. The click also starts the voice, which under Wine's DirectShow
    // can take tens of milliseconds.
    QElapsedTimer away, awayShortest;
    away.start();
    pet.laugh_button->click();
    awayShortest.start();
    QCOMPARE(pet.giflabel->movie(), pet.gif5);
    QCOMPARE(pet.gif1->state(), QMovie::Paused);
    const int frameWhenHidden = pet.gif1->currentFrameNumber();
    QTest::qWait(450);
    QCOMPARE(idleFrames.count(), 0);

    // Shown again by the reaction's tick, it stands on the frame it would have reached: the test
    // movie has two frames of 100 ms, so whole steps of 100 ms are the frames it went through.
    const qint64 shortestMsec = awayShortest.elapsed();
    pet.finishgif();
    const qint64 awayMsec = away.elapsed();
    QCOMPARE(pet.giflabel->movie(), pet.gif1);
    QCOMPARE(pet.gif1->state(), QMovie::Running);
    // Checked when every span in between reaches the same frame, away from a frame boundary.
    if (shortestMsec / 100 == awayMsec / 100 && shortestMsec % 100 > 10 && awayMsec % 100 < 90) {
        const int expected = int((frameWhenHidden + awayMsec / 100) % 2);
        QVERIFY2(pet.gif1->currentFrameNumber() == expected,
                 qPrintable(QString("frame %1, not %2: hidden on frame %3, away %4 to %5 ms, "
                                    "%6 frames on, next delay %7 ms")
                                    .arg(pet.gif1->currentFrameNumber())
                                    .arg(expected)
                                    .arg(frameWhenHidden)
                                    .arg(shortestMsec)
                                    .arg(awayMsec)
                                    .arg(idleFrames.count())
                                    .arg(pet.gif1->nextFrameDelay())));
    }
    QVERIFY2(idleFrames.count() >= 1,
             qPrintable(QString("away %1 ms; frame %2 of %3, next delay %4 ms")
                                .arg(awayMsec)
                                .arg(pet.gif1->currentFrameNumber())
                                .arg(pet.gif1->frameCount())
                                .arg(pet.gif1->nextFrameDelay())));
}

void AnimationTest::laterTicksInStateZeroChangeNothing()
{
    pet_init &pet = m_fixture.pet();
    pet.finishgif();
    QCOMPARE(pet.giflabel->movie(), pet.gif1);
    QCOMPARE(pet.gif0->state(), QMovie::NotRunning);
    pet.finishgif();
    pet.finishgif();
    QCOMPARE(pet.AnimeFlag, 0);
    QCOMPARE(pet.giflabel->movie(), pet.gif1);
    QCOMPARE(pet.gif1->state(), QMovie::Running);
    QCOMPARE(pet.gif0->state(), QMovie::NotRunning);
    QCOMPARE(pet.timer->interval(), 2000);
}

void AnimationTest::farewell_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("finalState");
    QTest::addColumn<int>("finalMovie"); // state whose movie is on the label at the end
    QTest::newRow("greeting or idle in state 0") << 0 << 0 << 1;
    QTest::newRow("idle") << 1 << 1 << 0;
    QTest::newRow("left talk pending") << 3 << 10 << 10;
}

void AnimationTest::farewell()
{
    QFETCH(int, state);
    QFETCH(int, finalState);
    QFETCH(int, finalMovie);
    pet_init &pet = m_fixture.pet();
    if (state == 0)
        pet.finishgif(); // the idle movie is up, the state still 0
    else
        enterState(pet, state);

    pet.bye_bee();
    QCOMPARE(pet.player->media().request().url(), assetUrl("music/byebee.mp3"));
    QCOMPARE(pet.player->volume(), 70);
    QCOMPARE(pet.giflabel->movie(), pet.gif0);
    QCOMPARE(pet.gif0->state(), QMovie::Running);
    QCOMPARE(pet.timer->interval(), 2000);
    QCOMPARE(pet.endflag, 1);
    QCOMPARE(pet.AnimeFlag, state);

    qint64 elapsed = 0;
    QCOMPARE(tickInEventLoop(pet, &elapsed), 0);
    QVERIFY2(elapsed >= 950, qPrintable(QString::number(elapsed)));
    QCOMPARE(pet.AnimeFlag, finalState);
    QCOMPARE(pet.giflabel->movie(), m_fixture.movie(finalMovie));
}

void AnimationTest::secondFarewellRestartsTheCountdown()
{
    pet_init &pet = m_fixture.pet();
    pet.bye_bee();
    pet.timer->start(300); // as if most of the countdown had passed
    QElapsedTimer call; // the farewell sets up its voice too, slow on a loaded machine
    call.start();
    pet.bye_bee();
    QCOMPARE(pet.timer->interval(), 2000);
    QVERIFY(pet.timer->remainingTime() > 2000 - call.elapsed() - 150);
    QCOMPARE(pet.endflag, 1);
}

// The label repaints all of itself when a movie takes it over, and then at each frame only where
// the frame differs from the one before: here two marks that step over a still figure. A step may
// be painted straight into the window's backing store or through a paint event of the label;
// either way every pixel outside the marks' paths stays as it was, and what shows inside them is
// the movie's frame.
void AnimationTest::labelRepaintsWhatTheFrameChanges()
{
    m_fixture.tearDown();
    QVERIFY2(m_fixture.setUpAssets(), qPrintable(m_fixture.error()));
    // Two marks move across her, far apart: what lies between them stays as it is.
    const QRect markPath(240, 200, 3 * 40 + 30, 30);
    const QRect lowerMarkPath = markPath.translated(0, 220);
    const QRegion markPaths = QRegion(markPath) + lowerMarkPath;
    QVector<assetkit::GifFrame> frames;
    for (int k = 0; k < 4; ++k) {
        QImage image(720, 600, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(QRect(200, 100, 320, 450), QColor(200, 80, 40));
        for (const QRect &path : {markPath, lowerMarkPath})
            painter.fillRect(QRect(path.left() + 40 * k, path.top(), 30, 30), Qt::black);
        painter.end();
        frames.push_back({image, 40});
    }
    QString error;
    QVERIFY2(assetkit::writeGif(m_fixture.assets().filePath("image/main.gif"), frames, &error),
             qPrintable(error));
    QVERIFY2(m_fixture.setUpPet(), qPrintable(m_fixture.error()));
    pet_init &pet = m_fixture.pet();
    pet.timer->stop();
    // Parts are known once the idle movie is decoded, which may take a while on a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(FrameStore::find(pet.gif1->fileName())->isComplete(), 10000);
    QVector<QRegion> painted;
    pet.giflabel->installEventFilter(new EventHook(pet.giflabel, [&](QEvent *event) {
        if (event->type() == QEvent::Paint)
            painted << static_cast<QPaintEvent *>(event)->region();
        return false;
    }));

    pet.finishgif(); // the idle movie takes over from the greeting
    QTRY_VERIFY(!painted.isEmpty());
    QVERIFY((QRegion(pet.giflabel->rect()) - painted.first()).isEmpty());

    // The frame is drawn at the label's top left corner. Outside the marks' paths the window's
    // pixels are set to a colour no frame has; the steps must leave them so.
    const QPoint labelAt = pet.giflabel->mapTo(&pet, QPoint());
    const QRect labelInWindow(labelAt, pet.giflabel->size());
    const QRegion outsideTheMarks = QRegion(labelInWindow) - markPaths.translated(labelAt);
    const QRgb untouched = qRgb(0, 255, 0);
    const auto shownInLabel = [&] {
        return pet.screen()
                ->grabWindow(pet.winId())
                .toImage()
                .copy(labelInWindow)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const auto steppedOnlyInTheMarks = [&](int steps) {
        QBackingStore *store = pet.backingStore();
        store->beginPaint(outsideTheMarks);
        QPainter painter(store->paintDevice());
        painter.setClipRegion(outsideTheMarks);
        painter.fillRect(labelInWindow, QColor(untouched));
        painter.end();
        store->endPaint();
        store->flush(outsideTheMarks, pet.windowHandle());
        painted.clear();
        QSignalSpy stepped(pet.gif1, &QMovie::frameChanged);
        QTRY_VERIFY_WITH_TIMEOUT(stepped.size() >= steps, 5000);
        QCoreApplication::processEvents(); // any repaint still to come
        for (const QRegion &region : painted)
            QVERIFY2((region - markPaths).isEmpty(),
                     qPrintable(
                             QStringLiteral("painted beyond the marks: %1 rectangles around %2,%3")
                                     .arg(region.rectCount())
                                     .arg(region.boundingRect().x())
                                     .arg(region.boundingRect().y())));
        const QImage shown = shownInLabel();
        QRect overwritten;
        for (const QRect &rect : outsideTheMarks.translated(-labelAt)) {
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    if ((shown.pixel(x, y) & 0xffffff) != (untouched & 0xffffff))
                        overwritten |= QRect(x, y, 1, 1);
                }
            }
        }
        QVERIFY2(overwritten.isEmpty(),
                 qPrintable(QStringLiteral("painted beyond the marks within %1,%2 %3x%4")
                                    .arg(overwritten.x())
                                    .arg(overwritten.y())
                                    .arg(overwritten.width())
                                    .arg(overwritten.height())));
    };
    // Two loops and more, the step from the last frame back to the first among them.
    steppedOnlyInTheMarks(10);
    // The idle tick sets the idle movie again on the label it is on.
    QCOMPARE(pet.giflabel->movie(), pet.gif1);
    pet.finishgif();
    QCOMPARE(pet.giflabel->movie(), pet.gif1);
    steppedOnlyInTheMarks(4);
    // What the marks' paths show after those repaints of parts is the movie's current frame,
    // pixel for pixel, clear where the mark has just left. The colours are compared as over
    // black: the offscreen platform's window has no alpha.
    pet.gif1->setPaused(true);
    // The movie holds a clear frame in place of its own while on the label: its store composes it.
    const QImage frame = FrameStore::find(pet.gif1->fileName())
                                 ->frame(pet.gif1->currentFrameNumber())
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto differingPixels = [&] {
        const QImage shown = shownInLabel();
        QRect differing;
        for (const QRect &rect : markPaths) {
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    if ((shown.pixel(x, y) ^ frame.pixel(x, y)) & 0xffffff)
                        differing |= QRect(x, y, 1, 1);
                }
            }
        }
        return differing;
    };
    QTRY_VERIFY2(differingPixels().isEmpty(),
                 qPrintable(QStringLiteral("frame %1 differs within %2,%3 %4x%5")
                                    .arg(pet.gif1->currentFrameNumber())
                                    .arg(differingPixels().x())
                                    .arg(differingPixels().y())
                                    .arg(differingPixels().width())
                                    .arg(differingPixels().height())));
}

// Start-up decodes only what she shows first: within the greeting's two seconds the idle movie is
// decoded whole, then the greeting, and no other movie is. A reaction decodes as it
// first plays, and once it has left the label the rest of it is decoded in the preparation's turns,
// so its second showing decodes nothing.
void AnimationTest::onlyWhatIsShownIsDecoded()
{
    pet_init &pet = m_fixture.pet();
    pet.timer->stop();
    const std::shared_ptr<FrameStore> idle = FrameStore::find(pet.gif1->fileName());
    QVERIFY(idle);
    QTRY_VERIFY_WITH_TIMEOUT(idle->isComplete(), 1800);
    QVERIFY(idle->keepsAllFrames());
    // The greeting's turns come after the idle movie's; it goes on playing meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(FrameStore::find(pet.gif0->fileName())->isComplete(), 5000);
    for (const MovieRow &row : movieTable) {
        if (row.state == 0 || row.state == 1)
            continue;
        const std::shared_ptr<FrameStore> store
                = FrameStore::find(m_fixture.movie(row.state)->fileName());
        QVERIFY2(store && store->decodedFrameCount() == 0, row.file);
    }

    pet.laugh_button->click();
    QCOMPARE(pet.giflabel->movie(), pet.gif5);
    const std::shared_ptr<FrameStore> laugh = FrameStore::find(pet.gif5->fileName());
    QVERIFY(laugh && laugh->decodedFrameCount() > 0);
    QVERIFY(!laugh->isComplete());
    pet.finishgif(); // the idle movie takes over
    QTRY_VERIFY_WITH_TIMEOUT(laugh->isComplete(), 5000);
}

QTEST_MAIN(AnimationTest)
#include "tst_animation.moc"
