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
}

void pet_init::startGreeting()
{
    giflabel->setMovie(gif0);
    AnimeFlag = 0;
    gif0->start();
    timer->start(2000);
}

void pet_init::showNextMovie(QMovie *stopped, QMovie *shown, int nextState, int restartMsec)
{
    stopped->stop();
    giflabel->setMovie(shown);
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
    giflabel->setMovie(gif0);
    gif0->start();
    timer->start(2000);
    endflag = 1;
}
