#include "window/TavelinMain.h"

#include "platform/asset_paths.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMediaPlayer>
#include <QMovie>
#include <QThread>
#include <QTimer>

void pet_init::createAnimationTimer()
{
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &pet_init::finishgif);
}

void pet_init::createMovies()
{
    auto movie = [this](const char *path) {
        return new QMovie(assetFilePath(QString::fromLatin1(path)), QByteArray(), this);
    };
    gif0 = movie("image/init1.gif");
    gif1 = movie("image/main.gif");
    gif2 = movie("image/openeyetalk.gif");
    gif3 = movie("image/lefttalk1.gif");
    gif4 = movie("image/righttalk.gif");
    gif5 = movie("image/ao.gif");
    gif6 = movie("image/uptalk.gif");
    gif9 = movie("image/closeeyetalk.gif");
    gif10 = movie("image/wink.gif");
    gif11 = movie("image/sad.gif");
    gif12 = movie("image/dizi.gif");
    gif13 = movie("image/sing2.gif");
    gif14 = movie("image/sing3.gif");
    // She stands in the idle movie nearly all day: decoding its frames over and over would cost
    // several times what drawing them does, so it decodes each frame once and keeps it.
    gif1->setCacheMode(QMovie::CacheAll);
}

namespace {

// Steps a paused movie on by the time it spent unseen, as if it had kept running. After one whole
// loop the loop's length is known and the rest of the time is taken modulo it, so a movie that was
// away for hours costs at most two loops of decoding.
void catchUp(QMovie *movie, qint64 awayMsec)
{
    const int frameCount = movie->frameCount();
    const int maxSteps = frameCount > 0 ? 2 * frameCount + 2 : 1000;
    qint64 loopMsec = 0;
    for (int step = 1; step <= maxSteps; ++step) {
        const int delay = movie->nextFrameDelay();
        if (delay <= 0 || awayMsec < delay)
            return;
        awayMsec -= delay;
        loopMsec += delay;
        const int before = movie->currentFrameNumber();
        if (!movie->jumpToNextFrame() && movie->currentFrameNumber() == before)
            return;
        if (step == frameCount)
            awayMsec %= loopMsec;
    }
}

} // namespace

void pet_init::showMovie(QMovie *movie)
{
    if (!movieClock.isValid())
        movieClock.start();
    QMovie *leaving = giflabel->movie();
    if (leaving && leaving != movie && leaving->state() == QMovie::Running) {
        leaving->setPaused(true);
        unseenSinceMsec.insert(leaving, movieClock.elapsed());
    }
    const auto away = unseenSinceMsec.find(movie);
    if (away != unseenSinceMsec.end()) {
        // Stopped meanwhile means it starts from its first frame like any stopped movie.
        if (movie->state() == QMovie::Paused)
            catchUp(movie, movieClock.elapsed() - away.value());
        unseenSinceMsec.erase(away);
    }
    giflabel->setMovie(movie);
}

void pet_init::startGreeting()
{
    showMovie(gif0);
    AnimeFlag = 0;
    gif0->start();
    timer->start(2000);
}

void pet_init::showNextMovie(QMovie *stopped, QMovie *shown, int nextState, int restartMsec)
{
    stopped->stop();
    showMovie(shown);
    shown->start();
    AnimeFlag = nextState;
    if (restartMsec > 0)
        timer->start(restartMsec);
}

void pet_init::finishgif()
{
    constexpr int leftRunning = 0;
    switch (AnimeFlag) {
    case 0: // the greeting gives way to the idle movie; the state stays 0
        showNextMovie(gif0, gif1, 0, leftRunning);
        break;
    case 2:
        showNextMovie(gif2, gif0, 0, 2000);
        break;
    case 3:
        showNextMovie(gif3, gif10, 10, 2100);
        break;
    case 4:
        showNextMovie(gif4, gif10, 10, 2000);
        break;
    case 5:
        showNextMovie(gif5, gif1, 1, leftRunning);
        break;
    case 6:
        showNextMovie(gif6, gif1, 1, leftRunning);
        break;
    case 9:
        showNextMovie(gif9, gif0, 0, 2000);
        break;
    case 10:
        showNextMovie(gif10, gif1, 1, leftRunning);
        break;
    case 11:
        showNextMovie(gif11, gif1, 1, leftRunning);
        break;
    default: // 1 idle, 12-14 track poses: nothing moves on
        break;
    }
    if (endflag == 1) {
        QThread::sleep(1);
        QCoreApplication::quit();
    }
}

void pet_init::bye_bee()
{
    player->setMedia(QMediaContent(assetUrl(QStringLiteral("music/byebee.mp3"))));
    player->play();
    showMovie(gif0);
    gif0->start();
    timer->start(2000);
    endflag = 1;
}
