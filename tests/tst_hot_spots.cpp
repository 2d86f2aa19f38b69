// The hot spots over the image: how they are built and laid out, the reaction each one starts and
// the voice category each one plays.
#include "pet_fixture.h"
#include "player_report.h"
#include "platform/asset_paths.h"
#include "test_asset_tree.h"
#include "window/TavelinMain.h"

#include <QBoxLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMediaPlayer>
#include <QMovie>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

QUrl voiceUrl(const pet_init &pet)
{
    return pet.player->media().request().url();
}

} // namespace

class HotSpotsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void builtInvisibleInCreationOrder();
    void keyboardFocusAndSpaceBarFire();
    void layoutRows_data();
    void layoutRows();
    void reactionTable_data();
    void reactionTable();
    void secondClickRestartsTheInterval();
    void welcomeAndStrangersDoNothing();
    void voiceCategories_data();
    void voiceCategories();
    void drawStaysInsideTheListAndReachesAll();
    void emptyCategoryIsSilent();

private:
    // Builds the window once a test has made the asset tree its own.
    void makePet();
    // What a row of the hot-spot layout holds, left to right: "stretch N", a hot spot's text (the
    // welcome spot's is empty) or "?" for any other widget.
    QStringList rowItems(QBoxLayout *row) const;

    testsupport::PetFixture m_fixture;
};

void HotSpotsTest::init()
{
    QVERIFY2(m_fixture.setUpAssets(), qPrintable(m_fixture.error()));
}

void HotSpotsTest::makePet()
{
    QVERIFY2(m_fixture.setUpPet(), qPrintable(m_fixture.error()));
}

void HotSpotsTest::cleanup()
{
    m_fixture.tearDown();
}

QStringList HotSpotsTest::rowItems(QBoxLayout *row) const
{
    QStringList items;
    for (int i = 0; i < row->count(); ++i) {
        if (QWidget *widget = row->itemAt(i)->widget())
            items << m_fixture.hotSpotText(widget).value_or(QStringLiteral("?"));
        else if (row->itemAt(i)->spacerItem())
            items << QStringLiteral("stretch %1").arg(row->stretch(i));
    }
    return items;
}

void HotSpotsTest::builtInvisibleInCreationOrder()
{
    makePet();
    pet_init &pet = m_fixture.pet();
    struct Spot
    {
        QPushButton *pet_init::*button;
        QString text;
        int width, height; // 0: not fixed
    };
    // Creation order, which is also the order of the image label's children.
    using p = pet_init;
    const QVector<Spot> spots {{&p::welcome, "", 0, 45},
                               {&p::laugh_button, "laugh", 0, 50},
                               {&p::angry_button, "angry", 200, 40},
                               {&p::head_button, "head", 0, 80},
                               {&p::head2_button, "hear2", 0, 80},
                               {&p::neck_button, "neck", 0, 30},
                               {&p::earright_button, "earright", 0, 40},
                               {&p::earleft_button, "earleft", 0, 40},
                               {&p::talk1_button, "talk1", 0, 80},
                               {&p::talk2_button, "talk2", 300, 60}};
    const QList<QPushButton *> children
            = pet.giflabel->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(children.size(), spots.size());
    QSet<QGraphicsEffect *> effects;
    for (int i = 0; i < spots.size(); ++i) {
        const Spot &spot = spots.at(i);
        QPushButton *button = pet.*spot.button;
        QVERIFY2(children.at(i) == button, qPrintable(spot.text));
        QCOMPARE(button->text(), spot.text);
        QCOMPARE(button->minimumHeight(), spot.height);
        QCOMPARE(button->maximumHeight(), spot.height);
        if (spot.width) {
            QCOMPARE(button->minimumWidth(), spot.width);
            QCOMPARE(button->maximumWidth(), spot.width);
        } else {
            QCOMPARE(button->maximumWidth(), QWIDGETSIZE_MAX);
        }
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(button->graphicsEffect());
        QVERIFY2(effect, qPrintable(spot.text));
        QCOMPARE(effect->opacity(), 0.0);
        effects.insert(effect);
        QVERIFY(button->isVisible());
        QVERIFY(button->isEnabled());
    }
    QCOMPARE(effects.size(), spots.size());

    // Invisible also while focused and pressed: the label shows only the movie's pixels there,
    // the figure's colour on the figure and nothing beside it.
    pet.talk2_button->setFocus();
    pet.talk2_button->setDown(true);
    pet.welcome->setDown(true);
    const QImage shot = pet.grab().toImage();
    const QColor colour = testassets::movieColour("image/init1.gif");
    for (QPushButton *button : {pet.talk2_button, pet.welcome}) {
        const QRect spot = button->geometry();
        for (const QPoint &p : {spot.center(), spot.topLeft() + QPoint(3, 3)}) {
            const QColor seen = shot.pixelColor(pet.giflabel->mapTo(&pet, p));
            const bool onFigure = testassets::figureRect().contains(p);
            QVERIFY2(onFigure ? seen.rgb() == colour.rgb() : seen.alpha() == 0,
                     qPrintable(button->text() + ": " + seen.name(QColor::HexArgb)));
        }
    }
    pet.welcome->setDown(false);
    pet.talk2_button->setDown(false);
}

void HotSpotsTest::keyboardFocusAndSpaceBarFire()
{
    makePet();
    pet_init &pet = m_fixture.pet();
    QApplication::setActiveWindow(&pet);
    QVERIFY(QTest::qWaitForWindowActive(&pet));
    // Tab goes from one hot spot to the next in creation order, as for any push button.
    pet.welcome->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(pet.welcome->hasFocus());
    QTest::keyClick(pet.welcome, Qt::Key_Tab);
    QTRY_VERIFY(pet.laugh_button->hasFocus());
    QTest::keyClick(pet.laugh_button, Qt::Key_Space);
    QCOMPARE(pet.AnimeFlag, 5);
    QCOMPARE(pet.giflabel->movie(), pet.gif5);
}

void HotSpotsTest::layoutRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("1 welcome") << 0 << QStringList {"stretch 1", "", "stretch 1"};
    QTest::newRow("2 head") << 1
                            << QStringList {"stretch 2", "head", "stretch 1", "hear2", "stretch 2"};
    QTest::newRow("3 neck") << 2 << QStringList {"stretch 3", "neck", "stretch 3"};
    QTest::newRow("4 ears") << 3 << QStringList {"stretch 1", "earleft", "earright", "stretch 1"};
    QTest::newRow("5 laugh") << 4 << QStringList {"stretch 2", "laugh", "stretch 2"};
    QTest::newRow("6 talk1") << 5 << QStringList {"stretch 3", "talk1", "stretch 3"};
    QTest::newRow("7 angry") << 6 << QStringList {"stretch 1", "angry", "stretch 1"};
    QTest::newRow("8 talk2") << 7 << QStringList {"stretch 1", "talk2", "stretch 1"};
}

void HotSpotsTest::layoutRows()
{
    QFETCH(int, row);
    QFETCH(QStringList, items);
    makePet();
    pet_init &pet = m_fixture.pet();
    auto *vbbox = qobject_cast<QVBoxLayout *>(pet.giflabel->layout());
    QVERIFY(vbbox);
    QCOMPARE(vbbox->count(), 8);
    auto *rowLayout = qobject_cast<QHBoxLayout *>(vbbox->itemAt(row)->layout());
    QVERIFY(rowLayout);
    QCOMPARE(vbbox->stretch(row), 0);
    QCOMPARE(rowItems(rowLayout), items);

    // The rows follow one another down the image, each hot spot inside the label.
    const QRect label = pet.giflabel->rect();
    for (int i = 0; i + 1 < vbbox->count(); ++i)
        QVERIFY(vbbox->itemAt(i)->geometry().bottom() < vbbox->itemAt(i + 1)->geometry().top());
    for (int i = 0; i < rowLayout->count(); ++i) {
        if (QWidget *widget = rowLayout->itemAt(i)->widget())
            QVERIFY(label.contains(widget->geometry()));
    }
}

// What each hot spot does when clicked: the reaction it starts and the clip category it speaks
// from. The reactions are checked by reactionTable, the voices by voiceCategories.
void HotSpotsTest::reactionTable_data()
{
    QTest::addColumn<QString>("spot"); // its text
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("category");
    QTest::newRow("talk2") << "talk2" << 2 << 4200 << "talk2";
    QTest::newRow("angry") << "angry" << 11 << 2000 << "angry";
    QTest::newRow("earleft plays cute") << "earleft" << 3 << 2000 << "cute";
    QTest::newRow("head plays niko") << "head" << 3 << 2000 << "niko";
    QTest::newRow("earright plays cute") << "earright" << 4 << 2000 << "cute";
    QTest::newRow("head2 plays niko") << "hear2" << 4 << 2000 << "niko";
    QTest::newRow("laugh") << "laugh" << 5 << 2000 << "laugh";
    QTest::newRow("neck plays head") << "neck" << 6 << 2000 << "head";
    QTest::newRow("talk1") << "talk1" << 9 << 2000 << "talk1";
}

void HotSpotsTest::reactionTable()
{
    QFETCH(QString, spot);
    QFETCH(int, state);
    QFETCH(int, interval);
    makePet();
    pet_init &pet = m_fixture.pet();
    pet.finishgif(); // the idle movie takes over from the greeting
    QMovie *shownBefore = pet.giflabel->movie();

    QTest::mouseClick(m_fixture.hotSpot(spot), Qt::LeftButton);
    QMovie *movie = m_fixture.movie(state);
    QCOMPARE(pet.giflabel->movie(), movie);
    QCOMPARE(pet.AnimeFlag, state);
    QCOMPARE(movie->state(), QMovie::Running);
    QVERIFY(pet.timer->isActive());
    QCOMPARE(pet.timer->interval(), interval);
    // The movie replaced is not stopped: it rests unseen and goes on where it would be.
    QCOMPARE(shownBefore->state(), QMovie::Paused);
}

void HotSpotsTest::secondClickRestartsTheInterval()
{
    makePet();
    pet_init &pet = m_fixture.pet();
    pet.talk2_button->click();
    QTRY_VERIFY(pet.timer->remainingTime() < 3900);
    // The click also sets up the voice, which can take a while on a loaded machine, so the
    // bound allows for the time the click itself took. Had the interval not restarted, at
    // most 3900 ms minus that time would be left.
    QElapsedTimer click;
    click.start();
    pet.talk2_button->click();
    QVERIFY2(pet.timer->remainingTime() > 4200 - click.elapsed() - 150,
             qPrintable(QString("%1 ms left after a click of %2 ms")
                                .arg(pet.timer->remainingTime())
                                .arg(click.elapsed())));
    QCOMPARE(pet.AnimeFlag, 2);

    // A different hot spot replaces the reaction with its own movie, state and interval.
    click.restart();
    pet.earright_button->click();
    QCOMPARE(pet.AnimeFlag, 4);
    QCOMPARE(pet.giflabel->movie(), pet.gif4);
    QCOMPARE(pet.timer->interval(), 2000);
    QVERIFY(pet.timer->remainingTime() > 2000 - click.elapsed() - 150);
    QCOMPARE(pet.gif2->state(), QMovie::Paused);
}

void HotSpotsTest::welcomeAndStrangersDoNothing()
{
    makePet();
    pet_init &pet = m_fixture.pet();
    pet.talk1_button->click();
    QTRY_VERIFY(pet.timer->remainingTime() < 1800);
    const int remaining = pet.timer->remainingTime();
    const QUrl voice = voiceUrl(pet);

    QTest::mouseClick(pet.welcome, Qt::LeftButton);
    QMetaObject::invokeMethod(&pet, "start_anime"); // no sender at all
    QCOMPARE(pet.AnimeFlag, 9);
    QCOMPARE(pet.giflabel->movie(), pet.gif9);
    QCOMPARE(pet.timer->interval(), 2000);
    QVERIFY(pet.timer->remainingTime() <= remaining);
    QCOMPARE(voiceUrl(pet), voice);
}

void HotSpotsTest::voiceCategories_data()
{
    reactionTable_data();
}

void HotSpotsTest::voiceCategories()
{
    QFETCH(QString, spot);
    QFETCH(QString, category);
    makePet();
    pet_init &pet = m_fixture.pet();
    QList<QUrl> categoryUrls;
    for (const QString &clip : m_fixture.clips(category))
        categoryUrls << assetUrl(clip);
    QCOMPARE(categoryUrls.size(), 2);

    QSignalSpy statuses(pet.player, &QMediaPlayer::mediaStatusChanged);
    QTest::mouseClick(m_fixture.hotSpot(spot), Qt::LeftButton);
    QVERIFY2(categoryUrls.contains(voiceUrl(pet)), qPrintable(voiceUrl(pet).toString()));
    QTRY_COMPARE(pet.player->state(), QMediaPlayer::PlayingState);
    QCOMPARE(pet.player->volume(), 70);
    // The clip file is the one the catalogue lists, and it opens. Each status is looked for among
    // all that came: DirectShow passes from EndOfMedia back to LoadedMedia on its next position
    // report, which a loaded machine can bring before the test looks.
    const auto opened = [&] {
        for (const QList<QVariant> &args : statuses) {
            const auto status = args.at(0).value<QMediaPlayer::MediaStatus>();
            if (status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::EndOfMedia)
                return true;
        }
        return false;
    };
    // Building a DirectShow graph under Wine beside other suites can take seconds.
    QTRY_VERIFY2_WITH_TIMEOUT(opened(),
                              qPrintable(testsupport::playerReport(*pet.player, statuses)), 15000);
}

void HotSpotsTest::drawStaysInsideTheListAndReachesAll()
{
    // A longer list than the test tree's, so a draw off by one or a fixed pick would show.
    QDir laugh(m_fixture.assets().filePath("music/laugh"));
    for (int i = 3; i <= 5; ++i)
        QVERIFY(QFile::copy(laugh.filePath("laugh1.mp3"),
                            laugh.filePath(QStringLiteral("laugh%1.mp3").arg(i))));
    makePet();
    pet_init &pet = m_fixture.pet();
    QCOMPARE(pet.LaughFileNum, 5);
    QList<QUrl> clips;
    for (const QString &clip : pet.LaughFile)
        clips << assetUrl(clip);

    QHash<QUrl, int> drawn;
    for (int i = 0; i < 300; ++i) {
        pet.laughspeak();
        QVERIFY2(clips.contains(voiceUrl(pet)), qPrintable(voiceUrl(pet).toString()));
        ++drawn[voiceUrl(pet)];
    }
    QCOMPARE(drawn.size(), clips.size());
    for (int count : drawn)
        QVERIFY2(count > 20, "the draw is far from uniform"); // 60 expected, 20 is 5 sigma off
}

void HotSpotsTest::emptyCategoryIsSilent()
{
    QDir cute(m_fixture.assets().filePath("music/cute"));
    for (const QString &clip : testassets::clipNames("cute"))
        QVERIFY(cute.remove(clip));
    makePet();
    pet_init &pet = m_fixture.pet();
    QCOMPARE(pet.CuteFileNum, 0);
    const QUrl welcome = voiceUrl(pet);

    pet.earleft_button->click();
    QCOMPARE(pet.AnimeFlag, 3);
    QCOMPARE(pet.giflabel->movie(), pet.gif3);
    QCOMPARE(voiceUrl(pet), welcome);

    // The other hot spots still speak.
    pet.laugh_button->click();
    QVERIFY(voiceUrl(pet) != welcome);
}

QTEST_MAIN(HotSpotsTest)
#include "tst_hot_spots.moc"
