// What the track player is heard to do on a real sound server: an ended track is heard again,
// a paused or stopped one stays silent, and a voice clip sounds over a track.
// This suite plays into nullsink and records its monitor.
#include "monitor_recording.h"
#include "pet_fixture.h"
#include "player_report.h"
#include "test_platform.h"
#include "test_asset_tree.h"
#include "window/TavelinMain.h"

#include <QAction>
#include <QFile>
#include <QMediaPlayer>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Under Wine, quartz reports the end of a track once its sound renderer has handed the last
// samples to dsound, while the sound server still holds about a quarter of a second of them;
// Windows reports it when they have been played. What is heard after the end is waited out.
int soundStillQueuedAtTheEndMsec()
{
    return testplatform::runningUnderWine() ? 400 : 0;
}

// Under Wine a stream's sound drops out for tens of milliseconds now and then on a loaded machine
// (seen: 50 ms); Windows and the Linux sound servers keep a stream going. A silence up to this
// long inside a sound is bridged, as in the PlaySound suite, so a track interrupted by a drop-out
// is still one stretch.
double dropOutSeconds()
{
    return testplatform::runningUnderWine() ? 0.1 : 0;
}

constexpr int sampleRate = testsupport::MonitorRecording::sampleRate;

// Records the null sink's monitor from start() to stop(), and reads the tones in it.
class Recording
{
public:
    bool start() { return m_recording.start(); }
    QString error() const { return m_recording.error(); }
    void stop() { m_left = m_recording.stop(); }

    double seconds() const { return double(m_left.size()) / sampleRate; }
    double secondsSoFar() const { return m_recording.secondsSoFar(); }
    void record(int msec) { m_recording.record(msec); }

    // The amplitude of one tone between two times (Goertzel), 0 to about 1.
    double level(double hz, double from, double to) const
    {
        const int first = int(std::max(0.0, from) * sampleRate);
        const int last = std::min(m_left.size(), int(to * sampleRate));
        if (last <= first)
            return 0;
        const double coefficient = 2 * std::cos(2 * M_PI * hz / sampleRate);
        double s1 = 0, s2 = 0;
        for (int i = first; i < last; ++i) {
            const double s0 = m_left[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        return 2 * std::sqrt(std::max(power, 0.0)) / double(last - first);
    }

    // The stretches, in seconds, in which a tone sounds.
    QVector<QPair<double, double>> spans(double hz) const
    {
        constexpr double window = 0.05;
        QVector<QPair<double, double>> found;
        double begin = -1;
        const int windows = int(seconds() / window);
        for (int i = 0; i < windows; ++i) {
            const bool heard = level(hz, i * window, (i + 1) * window) > 0.02;
            if (heard && begin < 0)
                begin = i * window;
            if (!heard && begin >= 0) {
                found.append({begin, i * window});
                begin = -1;
            }
        }
        if (begin >= 0)
            found.append({begin, windows * window});
        return bridged(found);
    }

private:
    static QVector<QPair<double, double>> bridged(const QVector<QPair<double, double>> &spans)
    {
        QVector<QPair<double, double>> joined;
        for (const auto &span : spans) {
            if (!joined.isEmpty() && span.first - joined.last().second <= dropOutSeconds() + 1e-9) {
                qInfo("silence bridged: %.2f-%.2f s", joined.last().second, span.first);
                joined.last().second = span.second;
            } else {
                joined.append(span);
            }
        }
        return joined;
    }

    testsupport::MonitorRecording m_recording;
    QVector<double> m_left;
};

QString describe(const QVector<QPair<double, double>> &spans)
{
    QStringList parts;
    for (const auto &span : spans)
        parts << QStringLiteral("%1-%2 s").arg(span.first, 0, 'f', 2).arg(span.second, 0, 'f', 2);
    return parts.join(", ");
}

} // namespace

class TrackSoundTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void endedTrackIsHeardAgain();
    void silentAfterTheEnd_data();
    void silentAfterTheEnd();
    void voiceClipSoundsOverATrack();

private:
    testsupport::PetFixture m_fixture;
};

void TrackSoundTest::init()
{
    QVERIFY2(m_fixture.setUp(), qPrintable(m_fixture.error()));
    // The welcome clip has had its say before anything is recorded.
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture.pet().player->state() == QMediaPlayer::StoppedState, 5000);
}

void TrackSoundTest::cleanup()
{
    m_fixture.tearDown();
}

void TrackSoundTest::endedTrackIsHeardAgain()
{
    pet_init &pet = m_fixture.pet();
    const double hz = testassets::toneHz("sing");
    const double length = testassets::soundSeconds("sing");
    Recording recording;
    QVERIFY2(recording.start(), qPrintable(recording.error()));
    QSignalSpy statuses(pet.music_player, &QMediaPlayer::mediaStatusChanged);
    m_fixture.chooseTrack("sing");
    auto ends = [&] {
        return std::count_if(statuses.begin(), statuses.end(), [](const QList<QVariant> &args) {
            return args.at(0).value<QMediaPlayer::MediaStatus>() == QMediaPlayer::EndOfMedia;
        });
    };
    QTRY_VERIFY2_WITH_TIMEOUT(
            ends() >= 2, qPrintable(testsupport::playerReport(*pet.music_player, statuses)), 10000);
    recording.record(soundStillQueuedAtTheEndMsec());
    recording.stop();

    const auto heard = recording.spans(hz);
    QVERIFY2(!heard.isEmpty(), qPrintable(describe(heard)));
    if (heard.size() == 1) {
        // The poll came the moment the track ended, or within a drop-out's length: the two plays
        // run into one stretch.
        QVERIFY2(heard.at(0).second - heard.at(0).first > 2 * length - 0.3,
                 qPrintable(describe(heard)));
        return;
    }
    for (int i = 0; i < 2; ++i)
        QVERIFY2(heard.at(i).second - heard.at(i).first > length - 0.3,
                 qPrintable(describe(heard)));
    const double gap = heard.at(1).first - heard.at(0).second;
    QVERIFY2(gap < 1.3, qPrintable(describe(heard))); // the poll comes within a second
}

void TrackSoundTest::silentAfterTheEnd_data()
{
    testsupport::PetFixture::addSilencingButtonRows();
}

void TrackSoundTest::silentAfterTheEnd()
{
    QFETCH(QString, button);
    pet_init &pet = m_fixture.pet();
    m_fixture.chooseTrack("chaos");
    // Pressed in the moment between the track's end and the poll that would repeat it: the poll
    // waits, since a stalled test thread could miss that moment.
    pet.timer2->stop();
    QTRY_VERIFY_WITH_TIMEOUT(pet.music_player->mediaStatus() == QMediaPlayer::EndOfMedia, 15000);
    QTest::mouseClick(m_fixture.barButton(button), Qt::LeftButton);
    pet.timer2->start(1000);
    // A restart by a poll lasts the whole track, so it is still heard after this wait.
    QTest::qWait(soundStillQueuedAtTheEndMsec());
    Recording recording;
    QVERIFY2(recording.start(), qPrintable(recording.error()));
    QSignalSpy polls(pet.timer2, &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(polls.count() >= 2, 3000);
    // A restart by either poll would be on the recording by now.
    QTRY_VERIFY_WITH_TIMEOUT(recording.secondsSoFar() > 2.3, 5000);
    recording.stop();

    const auto heard = recording.spans(testassets::toneHz("chaos"));
    QVERIFY2(heard.isEmpty(), qPrintable(describe(heard)));
}

void TrackSoundTest::voiceClipSoundsOverATrack()
{
    pet_init &pet = m_fixture.pet();
    const double track = testassets::toneHz("bgm");
    const double voice = testassets::toneHz("laugh");
    Recording recording;
    QVERIFY2(recording.start(), qPrintable(recording.error()));
    QSignalSpy trackStatuses(pet.music_player, &QMediaPlayer::mediaStatusChanged);
    m_fixture.chooseTrack("bgm");
    QTRY_VERIFY(pet.music_player->position() > 300);
    const double clickedAt = recording.secondsSoFar();
    pet.laugh_button->click();
    QTRY_COMPARE(pet.player->mediaStatus(), QMediaPlayer::EndOfMedia);
    // The track's end, from the spy: the status lasts only until the next poll repeats it.
    QTRY_VERIFY2_WITH_TIMEOUT(
            std::any_of(trackStatuses.begin(), trackStatuses.end(),
                        [](const QList<QVariant> &args) {
                            return args.at(0).value<QMediaPlayer::MediaStatus>()
                                    == QMediaPlayer::EndOfMedia;
                        }),
            qPrintable(testsupport::playerReport(*pet.music_player, trackStatuses)), 15000);
    recording.stop();

    // The clip is what sounds from the click on: the click of a stream starting, as Wine's does
    // under load, can sound at any tone for a window. It comes before the clip, or it is as short
    // as a click (under Wine the recording arrives a fifth of a second at a time, so the click's
    // place in it may be read as much too early).
    auto voiceHeard = recording.spans(voice);
    voiceHeard.erase(std::remove_if(voiceHeard.begin(), voiceHeard.end(),
                                    [&](const auto &span) {
                                        return span.second <= clickedAt
                                                || span.second - span.first < 0.15;
                                    }),
                     voiceHeard.end());
    const auto trackHeard = recording.spans(track);
    QVERIFY2(voiceHeard.size() == 1, qPrintable(describe(voiceHeard)));
    // The track sounds as the voice clip begins and goes on after it ends. (Not one unbroken
    // stretch: on a loaded machine Wine's output stalls now and then for longer than a drop-out,
    // both sounds stopping and resuming together.)
    const auto voice0 = voiceHeard.at(0);
    const bool soundingAsItBegins
            = std::any_of(trackHeard.begin(), trackHeard.end(), [&](const auto &span) {
                  return span.first < voice0.first && span.second > voice0.first;
              });
    const bool goesOnAfter
            = std::any_of(trackHeard.begin(), trackHeard.end(),
                          [&](const auto &span) { return span.second > voice0.second; });
    QVERIFY2(soundingAsItBegins && goesOnAfter,
             qPrintable(describe(trackHeard) + " / " + describe(voiceHeard)));
    // The voice is the louder: 70 against 30. Compared tenth of a second by tenth over the
    // voice, the median taken: under load Wine's streams drop out one at a time as well, and a
    // tenth in which only the track's did would read as a quiet track.
    QVector<double> ratios;
    for (double from = voice0.first + 0.05; from + 0.1 <= voice0.second - 0.05; from += 0.1) {
        const double voiceLevel = recording.level(voice, from, from + 0.1);
        if (voiceLevel > 0)
            ratios << recording.level(track, from, from + 0.1) / voiceLevel;
    }
    QVERIFY2(ratios.size() >= 3, qPrintable(describe(voiceHeard)));
    std::sort(ratios.begin(), ratios.end());
    const double ratio = ratios.at(ratios.size() / 2);
    QString ratiosSeen;
    for (double each : ratios)
        ratiosSeen += QString::number(each, 'f', 2) + QLatin1Char(' ');
    QVERIFY2(ratio > 0.3 && ratio < 0.6,
             qPrintable(QStringLiteral("median %1 of %2").arg(ratio).arg(ratiosSeen)));
}

QTEST_MAIN(TrackSoundTest)
#include "tst_track_sound.moc"
