// Two QMediaPlayers changing media at the soak's pace, with nothing of the program around them:
// a voice that gets a new clip and play() every round, and a track player that every few rounds
// gets a new track, setVolume(30) and play(), between pause/play/stop presses and the repeat
// poll's play(). It tells whether an abort inside GStreamer needs the program at all.
// The soak's aborts are the stack protector finding a frame of the main thread overwritten, in
// whatever deep call the main thread was making at the time (GStreamer's state change, Qt's image
// conversion): something else wrote into the main thread's stack. So while the main thread waits
// here, and for a millisecond after every call on a player, the stack below it is filled with a
// pattern and checked afterwards: a byte changed there was written by another thread, and the
// program aborts saying where. (The soak's corrupted words lay 1.6 to 1.9 KiB below main's frame,
// and the one bit changed each time was the top bit of a 64-bit word.)
//   tavelin-gst-two-players [--rounds N] [--seed S] [--rate ROUNDS_PER_SECOND] [--gap MSEC]
//                           [--gui] [--defer] [--same-media] MUSIC_DIR
// MUSIC_DIR is a folder of MP3s in category folders (the music/ folder of the test asset tree,
// or the tree itself). --rate 0 runs the rounds as fast as they go, with one pass of the event
// loop each, as the soak does. --gap keeps the main thread busy that long between the voice and
// the track, as the soak's menu building does (1 ms). --gui makes a QGuiApplication. --defer holds
// a player's media change while the other player is loading or buffering; --same-media gives a
// player new media only when it differs from what it has.
// Exits 0 after the rounds.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QRandomGenerator>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Fills the stack below the caller with a pattern, waits (busy or asleep), and aborts if anything
// changed the pattern meanwhile: this thread's own calls during the wait go deeper than the zone.
__attribute__((noinline)) void watchStack(int msec, bool busy)
{
    constexpr int zoneBytes = 16 * 1024;
    volatile unsigned char zone[zoneBytes];
    for (int i = 0; i < zoneBytes; ++i)
        zone[i] = 0xa5;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < msec) {
        if (!busy)
            QThread::usleep(500);
    }
    for (int i = 0; i < zoneBytes; ++i) {
        if (zone[i] != 0xa5) {
            std::fprintf(stderr,
                         "stray write into the main thread's stack: %d bytes below the "
                         "watcher's frame top, byte 0x%02x\n",
                         zoneBytes - i, zone[i]);
            std::abort();
        }
    }
}

// A call on a player, then a watch of the stack it used.
template<typename Call> void watched(Call call)
{
    call();
    watchStack(1, true);
}

bool deferChanges = false;
bool onlyNewMedia = false;

bool busy(const QMediaPlayer &player)
{
    const QMediaPlayer::MediaStatus status = player.mediaStatus();
    return status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::BufferingMedia
            || status == QMediaPlayer::StalledMedia;
}

// setMedia, after waiting (with events running) while the other player is mid-change.
void changeMedia(QMediaPlayer &player, const QMediaPlayer &other, const QUrl &url)
{
    if (onlyNewMedia && player.media().request().url() == url)
        return;
    QElapsedTimer waited;
    waited.start();
    while (deferChanges && busy(other) && waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    watched([&] { player.setMedia(QUrl(url)); });
}

} // namespace

int main(int argc, char **argv)
{
    bool gui = false;
    for (int i = 1; i < argc; ++i)
        gui = gui || QByteArray(argv[i]) == "--gui";
    QScopedPointer<QCoreApplication> app(gui ? new QGuiApplication(argc, argv)
                                             : new QCoreApplication(argc, argv));
    int rounds = 5000;
    quint32 seed = 42;
    double rate = 85;
    int gapMsec = 1;
    QString dir;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == "--rounds" && i + 1 < args.size())
            rounds = args.at(++i).toInt();
        else if (arg == "--seed" && i + 1 < args.size())
            seed = args.at(++i).toUInt();
        else if (arg == "--rate" && i + 1 < args.size())
            rate = args.at(++i).toDouble();
        else if (arg == "--gap" && i + 1 < args.size())
            gapMsec = args.at(++i).toInt();
        else if (arg == "--gui")
            continue;
        else if (arg == "--defer")
            deferChanges = true;
        else if (arg == "--same-media")
            onlyNewMedia = true;
        else
            dir = arg;
    }
    if (QDir(dir).exists("music"))
        dir = QDir(dir).filePath("music");
    QList<QUrl> clips;
    for (QDirIterator it(dir, {"*.mp3"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        clips << QUrl::fromLocalFile(QFileInfo(it.next()).absoluteFilePath());
    if (dir.isEmpty() || clips.size() < 2 || rounds <= 0 || rate < 0) {
        std::fprintf(stderr,
                     "usage: tavelin-gst-two-players [--rounds N] [--seed S] "
                     "[--rate R] [--defer] [--same-media] MUSIC_DIR (with MP3s)\n");
        return 2;
    }
    std::sort(clips.begin(), clips.end());

    QMediaPlayer voice;
    QMediaPlayer track;
    voice.setVolume(70);
    QRandomGenerator random(seed);
    bool barShown = false;
    bool mayRepeat = false;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < rounds; ++round) {
        // A hot-spot click: the next voice clip.
        changeMedia(voice, track, clips.at(random.bounded(clips.size())));
        watched([&] { voice.play(); });
        // The menu being built.
        watchStack(gapMsec, true);
        // A track from the menu, one round in four.
        if (random.bounded(4) == 0) {
            changeMedia(track, voice, clips.at(random.bounded(clips.size())));
            watched([&] { track.setVolume(30); });
            watched([&] { track.play(); });
            barShown = mayRepeat = true;
        }
        // A track-bar button while the bar is shown: play, pause, stop, hide, exit.
        if (barShown) {
            switch (random.bounded(5)) {
            case 0:
                mayRepeat = true;
                watched([&] { track.play(); });
                break;
            case 1:
                mayRepeat = false;
                watched([&] { track.pause(); });
                break;
            case 2:
                mayRepeat = false;
                watched([&] { track.stop(); });
                break;
            case 3:
                barShown = false;
                break;
            default:
                barShown = mayRepeat = false;
                watched([&] { track.stop(); });
                break;
            }
        }
        // The repeat poll.
        if (mayRepeat && track.position() == track.duration())
            watched([&] { track.play(); });
        // Events, then (when paced) more of them until this round's time is up.
        QCoreApplication::processEvents();
        const qint64 due = rate > 0 ? qint64((round + 1) * 1000.0 / rate) : 0;
        while (clock.elapsed() < due) {
            watchStack(1, false);
            QCoreApplication::processEvents();
        }
    }
    voice.stop();
    track.stop();
    std::printf("gst_two_players_rounds %d in %.1f s\n", rounds, clock.elapsed() / 1000.0);
    return 0;
}
