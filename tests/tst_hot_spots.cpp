// The hot spots over the image: how they are built and laid out, the reaction each one starts and
// the voice category each one plays.
#include "asset_dir.h"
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
#include <QtTest>
#include <memory>

namespace {

QPushButton *hotSpot(pet_init &pet, const QString &name)
{
    const QHash<QString, QPushButton *> spots {{"welcome", pet.welcome},
                                               {"laugh_button", pet.laugh_button},
                                               {"angry_button", pet.angry_button},
                                               {"head_button", pet.head_button},
                                               {"head2_button", pet.head2_button},
                                               {"neck_button", pet.neck_button},
                                               {"earleft_button", pet.earleft_button},
                                               {"earright_button", pet.earright_button},
                                               {"talk1_button", pet.talk1_button},
                                               {"talk2_button", pet.talk2_button}};
    return spots.value(name);
}

QMovie *movieOf(pet_init &pet, int state)
{
    const QHash<int, QMovie *> movies {{2, pet.gif2}, {3, pet.gif3}, {4, pet.gif4},  {5, pet.gif5},
                                       {6, pet.gif6}, {9, pet.gif9}, {11, pet.gif11}};
    return movies.value(state);
}

QStringList clipsOf(pet_init &pet, const QString &category)
{
    const QHash<QString, QStringList> clips {{"laugh", pet.LaughFile}, {"angry", pet.AngryFile},
                                             {"cute", pet.CuteFile},   {"niko", pet.nikoFile},
                                             {"head", pet.headFile},   {"talk1", pet.talk1File},
                                             {"talk2", pet.talk2File}};
    return clips.value(category);
}

QUrl voiceUrl(const pet_init &pet)
{
    return pet.player->media().request().url();
}

// What a row of the hot-spot layout holds, left to right: "stretch N" or a hot spot's name.
QStringList rowItems(pet_init &pet, QBoxLayout *row)
{
    QStringList items;
    for (int i = 0; i < row->count(); ++i) {
        if (QWidget *widget = row->itemAt(i)->widget()) {
            const QStringList names {"welcome",        "laugh_button",    "angry_button",
                                     "head_button",    "head2_button",    "neck_button",
                                     "earleft_button", "earright_button", "talk1_button",
                                     "talk2_button"};
            for (const QString &name : names) {
                if (hotSpot(pet, name) == widget)
                    items << name;
            }
        } else if (row->itemAt(i)->spacerItem()) {
            items << QStringLiteral("stretch %1").arg(row->stretch(i));
        }
    }
    return items;
}

} // namespace

class HotSpotsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void builtInvisibleInCreationOrder();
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
    void makePet();
    std::unique_ptr<testsupport::AssetDir> m_assets;
    std::unique_ptr<pet_init> m_pet;
};

void HotSpotsTest::init()
{
    m_assets = std::make_unique<testsupport::AssetDir>();
    QVERIFY2(m_assets->isValid(), qPrintable(m_assets->error()));
}

void HotSpotsTest::makePet()
{
    m_pet = std::make_unique<pet_init>();
    QVERIFY(QTest::qWaitForWindowExposed(m_pet.get()));
}

void HotSpotsTest::cleanup()
{
    m_pet.reset();
    m_assets.reset();
}

void HotSpotsTest::builtInvisibleInCreationOrder()
{
    makePet();
    pet_init &pet = *m_pet;
    struct Spot
    {
        QString name, text;
        int width, height; // 0: not fixed
    };
    // Creation order, which is also the order of the image label's children.
    const QVector<Spot> spots {{"welcome", "", 0, 45},
                               {"laugh_button", "laugh", 0, 50},
                               {"angry_button", "angry", 200, 40},
                               {"head_button", "head", 0, 80},
                               {"head2_button", "hear2", 0, 80},
                               {"neck_button", "neck", 0, 30},
                               {"earright_button", "earright", 0, 40},
                               {"earleft_button", "earleft", 0, 40},
                               {"talk1_button", "talk1", 0, 80},
                               {"talk2_button", "talk2", 300, 60}};
    const QList<QPushButton *> children
            = pet.giflabel->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(children.size(), spots.size());
    QSet<QGraphicsEffect *> effects;
    for (int i = 0; i < spots.size(); ++i) {
        const Spot &spot = spots.at(i);
        QPushButton *button = hotSpot(pet, spot.name);
        QVERIFY2(children.at(i) == button, qPrintable(spot.name));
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
        QVERIFY2(effect, qPrintable(spot.name));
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

void HotSpotsTest::layoutRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("1 welcome") << 0 << QStringList {"stretch 1", "welcome", "stretch 1"};
    QTest::newRow("2 head") << 1
                            << QStringList {"stretch 2", "head_button", "stretch 1", "head2_button",
                                            "stretch 2"};
    QTest::newRow("3 neck") << 2 << QStringList {"stretch 3", "neck_button", "stretch 3"};
    QTest::newRow("4 ears") << 3
                            << QStringList {"stretch 1", "earleft_button", "earright_button",
                                            "stretch 1"};
    QTest::newRow("5 laugh") << 4 << QStringList {"stretch 2", "laugh_button", "stretch 2"};
    QTest::newRow("6 talk1") << 5 << QStringList {"stretch 3", "talk1_button", "stretch 3"};
    QTest::newRow("7 angry") << 6 << QStringList {"stretch 1", "angry_button", "stretch 1"};
    QTest::newRow("8 talk2") << 7 << QStringList {"stretch 1", "talk2_button", "stretch 1"};
}

void HotSpotsTest::layoutRows()
{
    QFETCH(int, row);
    QFETCH(QStringList, items);
    makePet();
    pet_init &pet = *m_pet;
    auto *vbbox = qobject_cast<QVBoxLayout *>(pet.giflabel->layout());
    QVERIFY(vbbox);
    QCOMPARE(vbbox->count(), 8);
    auto *rowLayout = qobject_cast<QHBoxLayout *>(vbbox->itemAt(row)->layout());
    QVERIFY(rowLayout);
    QCOMPARE(vbbox->stretch(row), 0);
    QCOMPARE(rowItems(pet, rowLayout), items);

    // The rows follow one another down the image, each hot spot inside the label.
    const QRect label = pet.giflabel->rect();
    for (int i = 0; i + 1 < vbbox->count(); ++i)
        QVERIFY(vbbox->itemAt(i)->geometry().bottom() < vbbox->itemAt(i + 1)->geometry().top());
    for (int i = 0; i < rowLayout->count(); ++i) {
        if (QWidget *widget = rowLayout->itemAt(i)->widget())
            QVERIFY(label.contains(widget->geometry()));
    }
}

void HotSpotsTest::reactionTable_data()
{
    QTest::addColumn<QString>("spot");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("interval");
    QTest::newRow("talk2") << "talk2_button" << 2 << 4200;
    QTest::newRow("angry") << "angry_button" << 11 << 2000;
    QTest::newRow("earleft") << "earleft_button" << 3 << 2000;
    QTest::newRow("head") << "head_button" << 3 << 2000;
    QTest::newRow("earright") << "earright_button" << 4 << 2000;
    QTest::newRow("head2") << "head2_button" << 4 << 2000;
    QTest::newRow("laugh") << "laugh_button" << 5 << 2000;
    QTest::newRow("neck") << "neck_button" << 6 << 2000;
    QTest::newRow("talk1") << "talk1_button" << 9 << 2000;
}

void HotSpotsTest::reactionTable()
{
    QFETCH(QString, spot);
    QFETCH(int, state);
    QFETCH(int, interval);
    makePet();
    pet_init &pet = *m_pet;
    pet.finishgif(); // the idle movie takes over from the greeting
    QMovie *shownBefore = pet.giflabel->movie();

    QTest::mouseClick(hotSpot(pet, spot), Qt::LeftButton);
    QMovie *movie = movieOf(pet, state);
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
    pet_init &pet = *m_pet;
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
    pet_init &pet = *m_pet;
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
    QTest::addColumn<QString>("spot");
    QTest::addColumn<QString>("category");
    QTest::newRow("laugh") << "laugh_button"
                           << "laugh";
    QTest::newRow("angry") << "angry_button"
                           << "angry";
    QTest::newRow("neck plays head") << "neck_button"
                                     << "head";
    QTest::newRow("head plays niko") << "head_button"
                                     << "niko";
    QTest::newRow("head2 plays niko") << "head2_button"
                                      << "niko";
    QTest::newRow("earleft plays cute") << "earleft_button"
                                        << "cute";
    QTest::newRow("earright plays cute") << "earright_button"
                                         << "cute";
    QTest::newRow("talk1") << "talk1_button"
                           << "talk1";
    QTest::newRow("talk2") << "talk2_button"
                           << "talk2";
}

void HotSpotsTest::voiceCategories()
{
    QFETCH(QString, spot);
    QFETCH(QString, category);
    makePet();
    pet_init &pet = *m_pet;
    QList<QUrl> categoryUrls;
    for (const QString &clip : clipsOf(pet, category))
        categoryUrls << assetUrl(clip);
    QCOMPARE(categoryUrls.size(), 2);

    QTest::mouseClick(hotSpot(pet, spot), Qt::LeftButton);
    QVERIFY2(categoryUrls.contains(voiceUrl(pet)), qPrintable(voiceUrl(pet).toString()));
    QTRY_COMPARE(pet.player->state(), QMediaPlayer::PlayingState);
    QCOMPARE(pet.player->volume(), 70);
    // The clip file is the one the catalogue lists, and it opens.
    QTRY_VERIFY(pet.player->mediaStatus() == QMediaPlayer::BufferedMedia
                || pet.player->mediaStatus() == QMediaPlayer::EndOfMedia);
}

void HotSpotsTest::drawStaysInsideTheListAndReachesAll()
{
    // A longer list than the test tree's, so a draw off by one or a fixed pick would show.
    QDir laugh(m_assets->filePath("music/laugh"));
    for (int i = 3; i <= 5; ++i)
        QVERIFY(QFile::copy(laugh.filePath("laugh1.mp3"),
                            laugh.filePath(QStringLiteral("laugh%1.mp3").arg(i))));
    makePet();
    pet_init &pet = *m_pet;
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
    QDir cute(m_assets->filePath("music/cute"));
    for (const QString &clip : testassets::clipNames("cute"))
        QVERIFY(cute.remove(clip));
    makePet();
    pet_init &pet = *m_pet;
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
