// The track bar under the image: its widgets, the four track slots, the buttons, the repeat poll
// and how the window's size follows the bar.
#include "asset_dir.h"
#include "platform/asset_paths.h"
#include "window/TavelinMain.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

struct Category
{
    QList<QAction *> pet_init::*entries;
    QStringList pet_init::*clips;
    QStringList pet_init::*names;
    int pose; // 0: the animation is left alone
};

Category category(const QString &name)
{
    if (name == "sing")
        return {&pet_init::sings, &pet_init::SingFilePath, &pet_init::SingFileName, 13};
    if (name == "bgm")
        return {&pet_init::bgms, &pet_init::BgmFilePath, &pet_init::BgmFileName, 0};
    if (name == "music")
        return {&pet_init::musics, &pet_init::MusicFilePath, &pet_init::MusicFileName, 12};
    return {&pet_init::chaos, &pet_init::ChaoFilePath, &pet_init::ChaoFileName, 14};
}

QPushButton *barButton(pet_init &pet, const QString &name)
{
    const QHash<QString, QPushButton *> buttons {{"start", pet.music_start_button},
                                                 {"pause", pet.music_puase_button},
                                                 {"stop", pet.music_stop_button},
                                                 {"hide", pet.music_menu_hide},
                                                 {"exit", pet.music_exit_button}};
    return buttons.value(name);
}

// The enabled states of start, pause and stop, as "start pause stop" with + for enabled.
QString transport(pet_init &pet)
{
    QString marks;
    for (QPushButton *b : {pet.music_start_button, pet.music_puase_button, pet.music_stop_button})
        marks += b->isEnabled() ? QLatin1Char('+') : QLatin1Char('-');
    return marks;
}

bool barShown(pet_init &pet)
{
    const QList<QWidget *> bar {pet.music_name_label,   pet.music_start_button,
                                pet.music_puase_button, pet.music_stop_button,
                                pet.music_menu_hide,    pet.music_exit_button};
    const int shown
            = int(std::count_if(bar.begin(), bar.end(), [](QWidget *w) { return w->isVisible(); }));
    if (shown != 0 && shown != bar.size())
        qWarning("the bar is half shown");
    return shown == bar.size();
}

// Chooses a track from a freshly built menu, as a person would.
void choose(pet_init &pet, const QString &name, int index = 0)
{
    pet.subMenuEvent();
    (pet.*category(name).entries).at(index)->trigger();
    pet.submenu->hide();
}

} // namespace

class TrackBarTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void barBuiltHidden();
    void trackChoice_data();
    void trackChoice();
    void buttonTable_data();
    void buttonTable();
    void enabledStateCycle();
    void senderInNoEntryListChangesNothing();
    void endedTrackRepeatsAtThePoll();
    void silentAfterTheEnd_data();
    void silentAfterTheEnd();
    void voiceClipPlaysOverATrack();
    void windowFollowsTheBar_data();
    void windowFollowsTheBar();

private:
    std::unique_ptr<testsupport::AssetDir> m_assets;
    std::unique_ptr<pet_init> m_pet;
};

void TrackBarTest::init()
{
    m_assets = std::make_unique<testsupport::AssetDir>();
    QVERIFY2(m_assets->isValid(), qPrintable(m_assets->error()));
    m_pet = std::make_unique<pet_init>();
    QVERIFY(QTest::qWaitForWindowExposed(m_pet.get()));
}

void TrackBarTest::cleanup()
{
    m_pet.reset();
    m_assets.reset();
}

void TrackBarTest::barBuiltHidden()
{
    pet_init &pet = *m_pet;
    const QString style = "QPushButton{background-color:lightblue}QPushButton{border:2px}"
                          "QPushButton{border-radius:3px}";
    struct Button
    {
        QPushButton *button;
        QString text;
        bool icon;
        int width;
    };
    const QVector<Button> buttons {{pet.music_start_button, "", true, 30},
                                   {pet.music_puase_button, "", true, 30},
                                   {pet.music_stop_button, "", true, 30},
                                   {pet.music_menu_hide, "隐藏", false, 40},
                                   {pet.music_exit_button, "退出", false, 40}};
    // The band: one vertical box, the label over the row of buttons in this order.
    auto *mainbox = qobject_cast<QBoxLayout *>(pet.layout());
    auto *musicbox = qobject_cast<QHBoxLayout *>(mainbox->itemAt(2)->layout());
    QVERIFY(musicbox);
    QCOMPARE(musicbox->count(), 1);
    auto *inner1 = qobject_cast<QVBoxLayout *>(musicbox->itemAt(0)->layout());
    QVERIFY(inner1);
    QCOMPARE(inner1->count(), 2);
    QCOMPARE(inner1->itemAt(0)->widget(), pet.music_name_label);
    auto *inner2 = qobject_cast<QHBoxLayout *>(inner1->itemAt(1)->layout());
    QVERIFY(inner2);
    QCOMPARE(inner2->count(), buttons.size());

    for (int i = 0; i < buttons.size(); ++i) {
        const Button &b = buttons.at(i);
        QCOMPARE(inner2->itemAt(i)->widget(), b.button);
        QCOMPARE(b.button->parentWidget(), &pet);
        QCOMPARE(b.button->text(), b.text);
        QCOMPARE(!b.button->icon().isNull(), b.icon);
        QCOMPARE(b.button->minimumWidth(), b.width);
        QCOMPARE(b.button->maximumWidth(), b.width);
        QCOMPARE(b.button->maximumHeight(), QWIDGETSIZE_MAX);
        QCOMPARE(b.button->styleSheet(), style);
        QVERIFY(b.button->isEnabled());
        QVERIFY(b.button->isHidden());
    }
    QCOMPARE(pet.music_name_label->styleSheet(), QString("color:lightblue"));
    QCOMPARE(pet.music_name_label->textFormat(), Qt::PlainText);
    QVERIFY(pet.music_name_label->isHidden());

    QVERIFY(pet.timer2->isActive());
    QCOMPARE(pet.timer2->interval(), 1000);
    QVERIFY(!pet.timer2->isSingleShot());
    QVERIFY(pet.music_player->media().isNull());
}

void TrackBarTest::trackChoice_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("sing") << "sing";
    QTest::newRow("bgm") << "bgm";
    QTest::newRow("music") << "music";
    QTest::newRow("chaos") << "chaos";
}

void TrackBarTest::trackChoice()
{
    QFETCH(QString, name);
    pet_init &pet = *m_pet;
    const Category c = category(name);
    pet.talk2_button->click(); // a reaction is pending: its movie on the label, 4200 ms
    pet.music_player->setVolume(90);

    choose(pet, name, 1);
    QVERIFY(barShown(pet));
    QCOMPARE(pet.music_name_label->text(), (pet.*c.names).at(1));
    QCOMPARE(pet.music_player->media().request().url(), assetUrl((pet.*c.clips).at(1)));
    QCOMPARE(pet.music_player->volume(), 30);
    QTRY_COMPARE(pet.music_player->state(), QMediaPlayer::PlayingState);
    QCOMPARE(transport(pet), QString("-++"));
    QCOMPARE(pet.timer->interval(), 4200); // the animation timer is left alone
    if (c.pose) {
        const QHash<int, QMovie *> poses {{12, pet.gif12}, {13, pet.gif13}, {14, pet.gif14}};
        QCOMPARE(pet.AnimeFlag, c.pose);
        QCOMPARE(pet.giflabel->movie(), poses.value(c.pose));
        QCOMPARE(poses.value(c.pose)->state(), QMovie::Running);
        QCOMPARE(pet.gif2->state(), QMovie::Paused); // the replaced movie is not stopped
        pet.finishgif(); // and the pending reaction gives way to the pose
        QCOMPARE(pet.AnimeFlag, c.pose);
    } else {
        QCOMPARE(pet.AnimeFlag, 2);
        QCOMPARE(pet.giflabel->movie(), pet.gif2);
    }
}

void TrackBarTest::buttonTable_data()
{
    QTest::addColumn<QString>("before"); // a button pressed first, to leave a known pattern
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("barShownAfter");
    QTest::addColumn<QString>("transportAfter");
    QTest::addColumn<QMediaPlayer::State>("playerAfter");
    QTest::newRow("hide") << "pause"
                          << "hide" << false << "+-+" << QMediaPlayer::PausedState;
    QTest::newRow("hide while playing") << ""
                                        << "hide" << false << "-++" << QMediaPlayer::PlayingState;
    QTest::newRow("pause") << ""
                           << "pause" << true << "+-+" << QMediaPlayer::PausedState;
    QTest::newRow("start") << "pause"
                           << "start" << true << "-++" << QMediaPlayer::PlayingState;
    QTest::newRow("stop") << ""
                          << "stop" << true << "+--" << QMediaPlayer::StoppedState;
    QTest::newRow("exit") << "pause"
                          << "exit" << false << "+-+" << QMediaPlayer::StoppedState;
    QTest::newRow("exit while playing") << ""
                                        << "exit" << false << "-++" << QMediaPlayer::StoppedState;
}

void TrackBarTest::buttonTable()
{
    QFETCH(QString, before);
    QFETCH(QString, button);
    QFETCH(bool, barShownAfter);
    QFETCH(QString, transportAfter);
    QFETCH(QMediaPlayer::State, playerAfter);
    pet_init &pet = *m_pet;
    choose(pet, "bgm");
    QTRY_COMPARE(pet.music_player->state(), QMediaPlayer::PlayingState);
    if (!before.isEmpty())
        QTest::mouseClick(barButton(pet, before), Qt::LeftButton);

    QTest::mouseClick(barButton(pet, button), Qt::LeftButton);
    QCOMPARE(barShown(pet), barShownAfter);
    QCOMPARE(transport(pet), transportAfter);
    QTRY_COMPARE(pet.music_player->state(), playerAfter);
    // The track stays where the button left it over the next real poll.
    QSignalSpy polls(pet.timer2, &QTimer::timeout);
    QVERIFY(polls.wait(1500));
    QCOMPARE(pet.music_player->state(), playerAfter);
}

void TrackBarTest::enabledStateCycle()
{
    pet_init &pet = *m_pet;
    QCOMPARE(transport(pet), QString("+++"));
    struct Step
    {
        QString action; // a button, or a category for a track choice
        QString after;
    };
    const QVector<Step> cycle {
            {"sing", "-++"}, {"pause", "+-+"}, {"start", "-++"}, {"stop", "+--"}, {"start", "-++"},
            {"stop", "+--"}, {"hide", "+--"},  {"music", "-++"}, {"exit", "-++"}, {"chaos", "-++"}};
    for (const Step &step : cycle) {
        if (QPushButton *button = barButton(pet, step.action))
            button->click();
        else
            choose(pet, step.action);
        QVERIFY2(transport(pet) == step.after,
                 qPrintable(step.action + ": " + transport(pet) + ", not " + step.after));
    }
}

void TrackBarTest::senderInNoEntryListChangesNothing()
{
    pet_init &pet = *m_pet;
    pet.finishgif();
    const int state = pet.AnimeFlag;
    QMovie *movie = pet.giflabel->movie();

    QAction stray(QStringLiteral("sing1"));
    for (void (pet_init::*slot)() :
         {&pet_init::sing, &pet_init::bgm, &pet_init::music, &pet_init::chao})
        connect(&stray, &QAction::triggered, &pet, slot);
    stray.trigger();
    for (const char *slot : {"sing", "bgm", "music", "chao"})
        QMetaObject::invokeMethod(&pet, slot); // no sender at all

    // An entry of an earlier menu is no longer in the lists either.
    pet.subMenuEvent();
    QPointer<QAction> earlier = pet.sings.at(0);
    pet.subMenuEvent();
    QVERIFY(earlier);
    earlier->trigger();

    QVERIFY(!barShown(pet));
    QVERIFY(pet.music_player->media().isNull());
    QCOMPARE(pet.AnimeFlag, state);
    QCOMPARE(pet.giflabel->movie(), movie);
    QCOMPARE(transport(pet), QString("+++"));
}

void TrackBarTest::endedTrackRepeatsAtThePoll()
{
    pet_init &pet = *m_pet;
    choose(pet, "chaos");
    QSignalSpy statuses(pet.music_player, &QMediaPlayer::mediaStatusChanged);
    QTRY_VERIFY_WITH_TIMEOUT(pet.music_player->mediaStatus() == QMediaPlayer::EndOfMedia, 5000);
    QVERIFY(pet.music_player->duration() > 0);
    QCOMPARE(pet.music_player->position(), pet.music_player->duration());
    // The next real poll starts it again from the beginning, and so on.
    QTRY_VERIFY_WITH_TIMEOUT(pet.music_player->state() == QMediaPlayer::PlayingState, 1500);
    QVERIFY(pet.music_player->position() < 500);
    QTRY_VERIFY_WITH_TIMEOUT(pet.music_player->mediaStatus() == QMediaPlayer::EndOfMedia, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(pet.music_player->state() == QMediaPlayer::PlayingState, 1500);
    QVERIFY(barShown(pet));
    QCOMPARE(transport(pet), QString("-++"));
}

void TrackBarTest::silentAfterTheEnd_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("pause") << "pause";
    QTest::newRow("stop") << "stop";
    QTest::newRow("exit") << "exit";
}

void TrackBarTest::silentAfterTheEnd()
{
    QFETCH(QString, button);
    pet_init &pet = *m_pet;
    choose(pet, "sing");
    // Pressed in the moment between the track's end and the poll that would repeat it.
    pet.timer2->stop();
    QTRY_VERIFY_WITH_TIMEOUT(pet.music_player->mediaStatus() == QMediaPlayer::EndOfMedia, 5000);
    barButton(pet, button)->click();
    pet.testtt();
    QVERIFY(pet.music_player->state() != QMediaPlayer::PlayingState);
    pet.timer2->start(1000);
    QSignalSpy polls(pet.timer2, &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(polls.count() >= 2, 3000);
    QVERIFY(pet.music_player->state() != QMediaPlayer::PlayingState);

    // The start button (not reachable after "退出", which leaves it disabled and the bar
    // hidden) plays it again from the beginning, and it repeats as before.
    if (button == "exit")
        return;
    pet.music_start_button->click();
    QTRY_COMPARE(pet.music_player->state(), QMediaPlayer::PlayingState);
    QVERIFY(pet.music_player->position() < 500);
    QTRY_VERIFY_WITH_TIMEOUT(pet.music_player->mediaStatus() == QMediaPlayer::EndOfMedia, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(pet.music_player->state() == QMediaPlayer::PlayingState, 1500);
}

void TrackBarTest::voiceClipPlaysOverATrack()
{
    pet_init &pet = *m_pet;
    choose(pet, "bgm");
    QTRY_COMPARE(pet.music_player->state(), QMediaPlayer::PlayingState);
    const QUrl track = pet.music_player->media().request().url();
    QSignalSpy trackStates(pet.music_player, &QMediaPlayer::stateChanged);

    pet.laugh_button->click();
    QTRY_COMPARE(pet.player->state(), QMediaPlayer::PlayingState);
    QCOMPARE(pet.music_player->state(), QMediaPlayer::PlayingState);
    QCOMPARE(pet.music_player->media().request().url(), track);
    QCOMPARE(pet.music_player->volume(), 30);
    QCOMPARE(pet.player->volume(), 70);
    QVERIFY(trackStates.isEmpty());
}

void TrackBarTest::windowFollowsTheBar_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("hide") << "hide";
    QTest::newRow("exit") << "exit";
}

void TrackBarTest::windowFollowsTheBar()
{
    QFETCH(QString, button);
    pet_init &pet = *m_pet;
    const QSize alone = pet.size();
    const QPoint labelAt = pet.giflabel->pos();

    choose(pet, "music");
    QTRY_VERIFY(pet.height() > alone.height() + pet.music_start_button->height());
    QCOMPARE(pet.width(), alone.width());
    QCOMPARE(pet.giflabel->pos(), labelAt); // the band lies below the image
    const QRect bar = pet.music_name_label->geometry().united(pet.music_exit_button->geometry());
    QVERIFY(bar.top() > pet.giflabel->geometry().bottom());
    QVERIFY(pet.rect().contains(bar));

    barButton(pet, button)->click();
    QTRY_COMPARE(pet.size(), alone);
    QCOMPARE(pet.giflabel->pos(), labelAt);
}

QTEST_MAIN(TrackBarTest)
#include "tst_track_bar.moc"
