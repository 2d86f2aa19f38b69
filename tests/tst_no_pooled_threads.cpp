// Her frames are converted by the frame store itself, never by Qt's threaded image paths: those
// hand the work to QThreadPool::globalInstance(), and a pooled thread's late QSemaphore::release()
// once cleared a bit of a word on the caller's stack. Every reaction with its follow-ups and
// every track of every category is driven on the X11 platform, as the program draws, and no
// pooled thread may have been started.
#include "character/hot_spot_table.h"
#include "media/clip_categories.h"
#include "pet_fixture.h"
#include "test_platform.h"
#include "window/TavelinMain.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QThreadPool>
#include <QtTest>

namespace {

// Qt names its pool's threads so; the system keeps the name whole (15 bytes).
const QString pooledThreadName = QStringLiteral("Thread (pooled)");

int pooledThreads()
{
    return int(testplatform::threadNames().count(pooledThreadName));
}

} // namespace

class NoPooledThreadsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyReactionAndTrackStartsNone();
    // Last: it starts pooled threads of its own.
    void theCountSeesAThreadedConversion();

private:
    testsupport::PetFixture m_fixture;
};

void NoPooledThreadsTest::initTestCase()
{
    if (testplatform::threadNames().isEmpty())
        QSKIP("the system keeps no thread names this suite can read");
    // A pooled thread stays until the suite ends, however early it was started.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    QCOMPARE(pooledThreads(), 0);
}

void NoPooledThreadsTest::everyReactionAndTrackStartsNone()
{
    QVERIFY2(m_fixture.setUp(), qPrintable(m_fixture.error()));
    pet_init &pet = m_fixture.pet();
    QTest::qWait(300); // the greeting, drawn
    pet.finishgif();
    for (const HotSpotRow &spot : hotSpotTable) {
        if (spot.state < 0)
            continue;
        (pet.*spot.button)->click();
        QTest::qWait(250); // frames of the reaction drawn
        pet.finishgif(); // its follow-up
        QTest::qWait(250);
        pet.finishgif(); // back to the idle movie
        QTest::qWait(100);
    }
    for (const ClipCategoryRow &category : clipCategories) {
        if (category.kind != ClipKind::Track)
            continue;
        for (int i = 0; i < pet.*category.count; ++i) {
            m_fixture.chooseTrack(QString::fromLatin1(category.name), i);
            QTest::qWait(300); // the pose drawn, the track playing
        }
    }
    pet.music_exit_button->click();
    pet.bye_bee();
    QTest::qWait(300);
    QCOMPARE(pooledThreads(), 0);
    m_fixture.tearDown();
}

void NoPooledThreadsTest::theCountSeesAThreadedConversion()
{
    // What the count would find: Qt premultiplies a decoded frame over its pool.
    QImage image(720, 600, QImage::Format_ARGB32);
    image.fill(QColor(0, 139, 139, 128));
    const QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY(!converted.isNull());
    QVERIFY2(pooledThreads() > 0, "a threaded conversion left no pooled thread to count");
}

QTEST_MAIN(NoPooledThreadsTest)
#include "tst_no_pooled_threads.moc"
