// The track bar under the image: its widgets, the four track slots, the buttons, the repeat poll
// and how the window's size follows the bar.
#include "pet_fixture.h"
#include "test_platform.h"
#include "media/track_repeat.h"
#include "platform/asset_paths.h"
#include "platform/window_shape.h"
#include "window/TavelinMain.h"

#include <QAction>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// The enabled states of start, pause and stop, as "start pause stop" with + for enabled.
QString transport(pet_init &pet)
{
    QString marks;
    for (QPushButton *b : {pet.music_start_button, pet.music_puase_button, pet.music_stop_button})
        marks += b->isEnabled() ? QLatin1Char('+') : QLatin1Char('-');
    return marks;
}

// Waits for a track that play() started again to stand near its beginning: DirectShow reports the
// position of before the seek for a while after play(). Wine's quartz may go on reporting the end
// (the track is heard from the start all the same); the check that follows is then marked.
void waitForTheRestart(QMediaPlayer *player)
{
    const bool restarted = QTest::qWaitFor([&] { return player->position() < 500; }, 3000);
    if (!restarted && testplatform::runningUnderWine() && player->position() == player->duration())
        QEXPECT_FAIL("",
                     "Wine's quartz keeps reporting the end as the current position after the "
                     "graph was sought back to 0 and runs again (it is heard from the start)",
                     Continue);
}

QString positionText(const QMediaPlayer *player)
{
    return QString("at %1 of %2 ms").arg(player->position()).arg(player->duration());
}

// The ends of a player's media and its starts of playing, in the order the player reports them.
// EndOfMedia lasts only until the next repeat poll plays the track again, so a test that looks at
// the status now and then misses it when its thread stalls on a busy machine; the log does not.
class PlayerLog
{
public:
    explicit PlayerLog(QMediaPlayer *player)
    {
        m_clock.start();
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged, &m_receiver,
                         [this](QMediaPlayer::MediaStatus status) {
                             if (status == QMediaPlayer::EndOfMedia)
                                 note('E');
                         });
        QObject::connect(player, &QMediaPlayer::stateChanged, &m_receiver,
                         [this](QMediaPlayer::State state) {
                             if (state == QMediaPlayer::PlayingState)
                                 note('P');
                         });
    }
    int ends() const { return m_events.count('E'); }
    // Whether the player started playing again after its end number `end` (1 is the first).
    bool playedAfterEnd(int end) const
    {
        int at = -1;
        for (int i = 0; i < end; ++i) {
            at = m_events.indexOf('E', at + 1);
            if (at < 0)
                return false;
        }
        return m_events.indexOf('P', at + 1) >= 0;
    }
    // "P 0, E 1503, P 1992": played, ended and played again, at those milliseconds of the log.
    QString text() const { return m_text.join(QStringLiteral(", ")); }

private:
    void note(char event)
    {
        m_events += event;
        m_text << QStringLiteral("%1 %2").arg(QLatin1Char(event)).arg(m_clock.elapsed());
    }

    QObject m_receiver; // the connections end with the log
    QElapsedTimer m_clock;
    QByteArray m_events;
    QStringList m_text;
};

// How long a repeat poll may take to start an ended track again: it comes every second, and beside
// twelve busy loops (load 17 on 15 cores) the longest wait seen was 0.98 s.
constexpr int repeatMsec = 5000;

// Counts the messages Qt or its media backend prints while it lives, and passes them on; the
// offscreen platform's notes on what it cannot do do not count. Each count starts from nothing.
class MessageCount
{
public:
    MessageCount()
    {
        s_count = 0;
        s_last.clear();
        s_previous = qInstallMessageHandler(&MessageCount::handle);
    }
    ~MessageCount() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }
    QString last() const { return s_last; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (!text.startsWith(QLatin1String("This plugin does not support"))) {
            ++s_count;
            s_last = text;
        }
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline std::atomic<int> s_count {0};
    static inline QString s_last;
};

} // namespace

Q_DECLARE_METATYPE(TrackPollAction)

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
    void pollTellsAnEndFromAFailure_data();
    void pollTellsAnEndFromAFailure();
    void trackThatCannotPlayStopsOnce_data();
    void trackThatCannotPlayStopsOnce();
    void silentAfterTheEnd_data();
    void silentAfterTheEnd();
    void voiceClipPlaysOverATrack();
    void windowFollowsTheBar_data();
    void windowFollowsTheBar();
    void bandLabelsTakePressesBetweenTheirLetters();

private:
    // Whether the label and the five buttons are all shown; half shown warns and counts as not.
    bool barShown() const;
    QPushButton *barButton(const QString &name) const { return m_fixture.barButton(name); }

    testsupport::PetFixture m_fixture;
};

void TrackBarTest::init()
{
    QVERIFY2(m_fixture.setUp(), qPrintable(m_fixture.error()));
}

void TrackBarTest::cleanup()
{
    m_fixture.tearDown();
}

bool TrackBarTest::barShown() const
{
    const QList<QWidget *> bar = m_fixture.barWidgets();
    const int shown
            = int(std::count_if(bar.begin(), bar.end(), [](QWidget *w) { return w->isVisible(); }));
    if (shown != 0 && shown != bar.size())
        qWarning("the bar is half shown");
    return shown == bar.size();
}

void TrackBarTest::barBuiltHidden()
{
    pet_init &pet = m_fixture.pet();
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
    QTest::addColumn<int>("pose"); // -1: the animation is left alone
    QTest::newRow("sing") << "sing" << 13;
    QTest::newRow("bgm") << "bgm" << -1;
    QTest::newRow("music") << "music" << 12;
    QTest::newRow("chaos") << "chaos" << 14;
}

void TrackBarTest::trackChoice()
{
    QFETCH(QString, name);
    QFETCH(int, pose);
    pet_init &pet = m_fixture.pet();
    pet.talk2_button->click(); // a reaction is pending: its movie on the label, 4200 ms
    pet.music_player->setVolume(90);

    m_fixture.chooseTrack(name, 1);
    QVERIFY(barShown());
    QCOMPARE(pet.music_name_label->text(), m_fixture.trackNames(name).at(1));
    QCOMPARE(pet.music_player->media().request().url(), assetUrl(m_fixture.clips(name).at(1)));
    QCOMPARE(pet.music_player->volume(), 30);
    QTRY_COMPARE(pet.music_player->state(), QMediaPlayer::PlayingState);
    QCOMPARE(transport(pet), QString("-++"));
    QCOMPARE(pet.timer->interval(), 4200); // the animation timer is left alone
    if (pose >= 0) {
        QCOMPARE(pet.AnimeFlag, pose);
        QCOMPARE(pet.giflabel->movie(), m_fixture.movie(pose));
        QCOMPARE(m_fixture.movie(pose)->state(), QMovie::Running);
        QCOMPARE(pet.gif2->state(), QMovie::Paused); // the replaced movie is not stopped
        pet.finishgif(); // and the pending reaction gives way to the pose
        QCOMPARE(pet.AnimeFlag, pose);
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
    pet_init &pet = m_fixture.pet();
    m_fixture.chooseTrack("bgm");
    QTRY_COMPARE(pet.music_player->state(), QMediaPlayer::PlayingState);
    if (!before.isEmpty())
        QTest::mouseClick(barButton(before), Qt::LeftButton);

    QTest::mouseClick(barButton(button), Qt::LeftButton);
    QCOMPARE(barShown(), barShownAfter);
    QCOMPARE(transport(pet), transportAfter);
    QTRY_COMPARE(pet.music_player->state(), playerAfter);
    // The track stays where the button left it over the next real poll.
    QSignalSpy polls(pet.timer2, &QTimer::timeout);
    QVERIFY(polls.wait(1500));
    QCOMPARE(pet.music_player->state(), playerAfter);
}

void TrackBarTest::enabledStateCycle()
{
    pet_init &pet = m_fixture.pet();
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
        if (QPushButton *button = barButton(step.action))
            button->click();
        else
            m_fixture.chooseTrack(step.action);
        QVERIFY2(transport(pet) == step.after,
                 qPrintable(step.action + ": " + transport(pet) + ", not " + step.after));
    }
}

void TrackBarTest::senderInNoEntryListChangesNothing()
{
    pet_init &pet = m_fixture.pet();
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

    QVERIFY(!barShown());
    QVERIFY(pet.music_player->media().isNull());
    QCOMPARE(pet.AnimeFlag, state);
    QCOMPARE(pet.giflabel->movie(), movie);
    QCOMPARE(transport(pet), QString("+++"));
}

void TrackBarTest::endedTrackRepeatsAtThePoll()
{
    pet_init &pet = m_fixture.pet();
    const PlayerLog log(pet.music_player);
    m_fixture.chooseTrack("chaos");
    QTRY_VERIFY2_WITH_TIMEOUT(log.ends() >= 1, qPrintable(log.text()), 15000);
    QVERIFY(pet.music_player->duration() > 0);
    // Where it stands until the poll comes.
    if (!log.playedAfterEnd(1))
        QCOMPARE(pet.music_player->position(), pet.music_player->duration());
    // The next real poll starts it again from the beginning, and so on.
    QTRY_VERIFY2_WITH_TIMEOUT(log.playedAfterEnd(1), qPrintable(log.text()), repeatMsec);
    waitForTheRestart(pet.music_player);
    QVERIFY2(pet.music_player->position() < 500, qPrintable(positionText(pet.music_player)));
    QTRY_VERIFY2_WITH_TIMEOUT(log.playedAfterEnd(2), qPrintable(log.text()), 15000 + repeatMsec);
    QVERIFY(barShown());
    QCOMPARE(transport(pet), QString("-++"));
}

void TrackBarTest::pollTellsAnEndFromAFailure_data()
{
    using P = QMediaPlayer;
    QTest::addColumn<QMediaPlayer::MediaStatus>("status");
    QTest::addColumn<QMediaPlayer::Error>("error");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<TrackPollAction>("action");
    const auto again = TrackPollAction::PlayAgain;
    const auto leave = TrackPollAction::Leave;
    const auto stop = TrackPollAction::Stop;
    QTest::newRow("GStreamer's end") << P::EndOfMedia << P::NoError << 1500ll << 1500ll << again;
    QTest::newRow("DirectShow's end, short of the duration")
            << P::EndOfMedia << P::NoError << 1460ll << 1500ll << again;
    QTest::newRow("at the duration before the status comes")
            << P::BufferedMedia << P::NoError << 1500ll << 1500ll << again;
    QTest::newRow("playing") << P::BufferedMedia << P::NoError << 700ll << 1500ll << leave;
    QTest::newRow("loading") << P::LoadingMedia << P::NoError << 0ll << 0ll << leave;
    QTest::newRow("loaded, length not yet known")
            << P::LoadedMedia << P::NoError << 0ll << 0ll << leave;
    QTest::newRow("no audio in the file")
            << P::InvalidMedia << P::ResourceError << 0ll << 0ll << stop;
    QTest::newRow("invalid without an error")
            << P::InvalidMedia << P::NoError << 0ll << 0ll << stop;
    QTest::newRow("error halfway") << P::BufferedMedia << P::FormatError << 700ll << 1500ll << stop;
    QTest::newRow("error at the end")
            << P::EndOfMedia << P::ResourceError << 1500ll << 1500ll << stop;
    QTest::newRow("file refused, nothing loaded") << P::NoMedia << P::NoError << 0ll << 0ll << stop;
}

void TrackBarTest::pollTellsAnEndFromAFailure()
{
    QFETCH(QMediaPlayer::MediaStatus, status);
    QFETCH(QMediaPlayer::Error, error);
    QFETCH(qint64, position);
    QFETCH(qint64, duration);
    QFETCH(TrackPollAction, action);
    QCOMPARE(trackPollAction(status, error, position, duration), action);
}

void TrackBarTest::trackThatCannotPlayStopsOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("not an MP3") << "not an MP3";
    QTest::newRow("deleted") << "deleted";
}

void TrackBarTest::trackThatCannotPlayStopsOnce()
{
    QFETCH(QString, kind);
    pet_init &pet = m_fixture.pet();
    const QString clip = m_fixture.clips("bgm").at(0);
    if (kind == "deleted") {
        QVERIFY(QFile::remove(assetFilePath(clip)));
    } else {
        QFile file(assetFilePath(clip));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("this is a shopping list, not a song\n");
    }

    m_fixture.chooseTrack("bgm");
    QCOMPARE(transport(pet), QString("-++"));
    // The next poll finds it cannot play: stopped, and shown so.
    QTRY_VERIFY_WITH_TIMEOUT(transport(pet) == "+--", 5000);
    QCOMPARE(pet.music_player->state(), QMediaPlayer::StoppedState);
    QVERIFY(barShown());
    QCOMPARE(pet.music_name_label->text(), m_fixture.trackNames("bgm").at(0));

    // From then on the poll leaves it alone: not played again, nothing printed.
    const MessageCount messages;
    QSignalSpy states(pet.music_player, &QMediaPlayer::stateChanged);
    QSignalSpy polls(pet.timer2, &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(polls.count() >= 3, 6000);
    QVERIFY2(messages.count() == 0, qPrintable(messages.last()));
    QVERIFY(states.isEmpty());
    QCOMPARE(transport(pet), QString("+--"));

    // A track that can play, chosen next, plays and repeats as ever.
    const PlayerLog log(pet.music_player);
    m_fixture.chooseTrack("bgm", 1);
    QTRY_COMPARE(pet.music_player->state(), QMediaPlayer::PlayingState);
    QCOMPARE(transport(pet), QString("-++"));
    QTRY_VERIFY2_WITH_TIMEOUT(log.playedAfterEnd(1), qPrintable(log.text()), 15000 + repeatMsec);
    QCOMPARE(transport(pet), QString("-++"));
}

void TrackBarTest::silentAfterTheEnd_data()
{
    testsupport::PetFixture::addSilencingButtonRows();
}

void TrackBarTest::silentAfterTheEnd()
{
    QFETCH(QString, button);
    pet_init &pet = m_fixture.pet();
    m_fixture.chooseTrack("sing");
    // Pressed in the moment between the track's end and the poll that would repeat it.
    pet.timer2->stop();
    QTRY_VERIFY_WITH_TIMEOUT(pet.music_player->mediaStatus() == QMediaPlayer::EndOfMedia, 15000);
    barButton(button)->click();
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
    const PlayerLog log(pet.music_player);
    pet.music_start_button->click();
    QTRY_COMPARE(pet.music_player->state(), QMediaPlayer::PlayingState);
    waitForTheRestart(pet.music_player);
    QVERIFY2(pet.music_player->position() < 500, qPrintable(positionText(pet.music_player)));
    QTRY_VERIFY2_WITH_TIMEOUT(log.playedAfterEnd(1), qPrintable(log.text()), 15000 + repeatMsec);
}

void TrackBarTest::voiceClipPlaysOverATrack()
{
    pet_init &pet = m_fixture.pet();
    m_fixture.chooseTrack("bgm");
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
    pet_init &pet = m_fixture.pet();
    const QSize alone = pet.size();
    const QPoint labelAt = pet.giflabel->pos();

    m_fixture.chooseTrack("music");
    QTRY_VERIFY(pet.height() > alone.height() + pet.music_start_button->height());
    QCOMPARE(pet.width(), alone.width());
    QCOMPARE(pet.giflabel->pos(), labelAt); // the band lies below the image
    const QRect bar = pet.music_name_label->geometry().united(pet.music_exit_button->geometry());
    QVERIFY(bar.top() > pet.giflabel->geometry().bottom());
    QVERIFY(pet.rect().contains(bar));

    barButton(button)->click();
    QTRY_COMPARE(pet.size(), alone);
    QCOMPARE(pet.giflabel->pos(), labelAt);
}

// Where the window system lets a press through clear pixels by itself (Windows' layered windows;
// here the offscreen platform, which has no window shape either), the labels of both bands paint
// an invisible fill under what they show, so that a press between the letters of a track's name
// drags her rather than reaching the desktop.
void TrackBarTest::bandLabelsTakePressesBetweenTheirLetters()
{
    pet_init &pet = m_fixture.pet();
    if (windowshape::isNeeded())
        QSKIP("the window's shape holds each band widget whole here");
    m_fixture.chooseTrack("music");
    pet.clock();
    for (QLabel *label :
         {pet.music_name_label, pet.pic_clocklabel, pet.hour_print, pet.minute_print}) {
        QTRY_VERIFY(label->isVisible());
        QImage painted(label->size(), QImage::Format_ARGB32);
        painted.fill(Qt::transparent);
        label->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        int clear = 0, drawn = 0;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                const int alpha = qAlpha(painted.pixel(x, y));
                clear += alpha == 0;
                drawn += alpha > 1;
            }
        }
        const QString what = label->objectName().isEmpty() ? label->text() : label->objectName();
        QVERIFY2(clear == 0,
                 qPrintable(QString("%1 clear pixels of %2x%3 in the label \"%4\"")
                                    .arg(clear)
                                    .arg(painted.width())
                                    .arg(painted.height())
                                    .arg(what)));
        QVERIFY2(drawn > 0, qPrintable(QString("the label \"%1\" shows nothing").arg(what)));
    }
}

QTEST_MAIN(TrackBarTest)
#include "tst_track_bar.moc"
