#include "platform/asset_paths.h"
#include "window/TavelinMain.h"

#include <QAction>
#include <QBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMediaPlayer>
#include <QMovie>
#include <QPushButton>
#include <QTimer>

namespace {

const QString buttonStyle
        = QStringLiteral("QPushButton{background-color:lightblue}QPushButton{border:2px}"
                         "QPushButton{border-radius:3px}");

} // namespace

void pet_init::createRepeatPoll()
{
    timer2 = new QTimer(this);
    timer2->start(1000);
    connect(timer2, &QTimer::timeout, this, &pet_init::testtt);
}

void pet_init::createTrackBar()
{
    music_name_label = new QLabel(this);
    // Track names come from file names: never let one be read as rich text.
    music_name_label->setTextFormat(Qt::PlainText);
    music_start_button = new QPushButton(this);
    music_puase_button = new QPushButton(this);
    music_stop_button = new QPushButton(this);
    music_menu_hide = new QPushButton(QStringLiteral("隐藏"), this);
    music_exit_button = new QPushButton(QStringLiteral("退出"), this);

    music_start_button->setFixedWidth(30);
    music_puase_button->setFixedWidth(30);
    music_stop_button->setFixedWidth(30);
    music_menu_hide->setFixedWidth(40);
    music_exit_button->setFixedWidth(40);

    for (QPushButton *button : {music_start_button, music_puase_button, music_stop_button,
                                music_menu_hide, music_exit_button})
        connect(button, &QPushButton::clicked, this, &pet_init::music_about);

    music_start_button->setIcon(QIcon(assetFilePath(QStringLiteral("image/play.png"))));
    music_puase_button->setIcon(QIcon(assetFilePath(QStringLiteral("image/pause.png"))));
    music_stop_button->setIcon(QIcon(assetFilePath(QStringLiteral("image/stop.png"))));

    for (QPushButton *button : {music_start_button, music_puase_button, music_stop_button,
                                music_menu_hide, music_exit_button})
        button->setStyleSheet(buttonStyle);
    music_name_label->setStyleSheet(QStringLiteral("color:lightblue"));
}

void pet_init::fillTrackBand(QHBoxLayout *musicbox)
{
    auto *musicinnerbox2 = new QHBoxLayout;
    musicinnerbox2->addWidget(music_start_button);
    musicinnerbox2->addWidget(music_puase_button);
    musicinnerbox2->addWidget(music_stop_button);
    musicinnerbox2->addWidget(music_menu_hide);
    musicinnerbox2->addWidget(music_exit_button);

    auto *musicinnerbox1 = new QVBoxLayout;
    musicinnerbox1->addWidget(music_name_label);
    musicinnerbox1->addLayout(musicinnerbox2);
    musicbox->addLayout(musicinnerbox1);

    for (QWidget *widget : trackBarWidgets())
        widget->hide();
}

QList<QWidget *> pet_init::trackBarWidgets() const
{
    return {music_name_label,  music_start_button, music_puase_button,
            music_stop_button, music_exit_button,  music_menu_hide};
}

bool pet_init::chooseTrack(const QList<QAction *> &entries, int clipCount, const QStringList &clips,
                           const QStringList &names)
{
    // Only an entry of the latest menu names a track; any other sender changes nothing, so the
    // match is found before anything is shown.
    QObject *entry = sender();
    int chosen = -1;
    const int count = qMin(clipCount, entries.size());
    for (int i = 0; i < count; ++i) {
        if (entries.at(i) == entry)
            chosen = i;
    }
    if (chosen < 0 || chosen >= clips.size() || chosen >= names.size())
        return false;

    for (QWidget *widget : trackBarWidgets())
        widget->show();
    music_name_label->setText(names.at(chosen));
    music_player->setMedia(QMediaContent(assetUrl(clips.at(chosen))));
    music_player->setVolume(30);
    trackMayRepeat = 1;
    music_player->play();
    music_start_button->setEnabled(false);
    music_puase_button->setEnabled(true);
    music_stop_button->setEnabled(true);
    return true;
}

void pet_init::showTrackPose(QMovie *movie, int state)
{
    showMovie(movie);
    AnimeFlag = state;
    movie->start();
}

void pet_init::sing()
{
    if (chooseTrack(sings, SingFileNum, SingFilePath, SingFileName))
        showTrackPose(gif13, 13);
}

void pet_init::bgm()
{
    chooseTrack(bgms, BgmFileNum, BgmFilePath, BgmFileName);
}

void pet_init::music()
{
    if (chooseTrack(musics, MusicFileNum, MusicFilePath, MusicFileName))
        showTrackPose(gif12, 12);
}

void pet_init::chao()
{
    if (chooseTrack(chaos, ChaoFileNum, ChaoFilePath, ChaoFileName))
        showTrackPose(gif14, 14);
}

void pet_init::music_about()
{
    QObject *button = sender();
    if (button == music_menu_hide) {
        for (QWidget *widget : trackBarWidgets())
            widget->hide();
    }
    if (button == music_puase_button) {
        music_start_button->setEnabled(true);
        music_puase_button->setEnabled(false);
        music_stop_button->setEnabled(true);
        trackMayRepeat = 0;
        music_player->pause();
    }
    if (button == music_start_button) {
        music_start_button->setEnabled(false);
        music_puase_button->setEnabled(true);
        music_stop_button->setEnabled(true);
        trackMayRepeat = 1;
        music_player->play();
    }
    if (button == music_stop_button) {
        music_start_button->setEnabled(true);
        music_puase_button->setEnabled(false);
        music_stop_button->setEnabled(false);
        trackMayRepeat = 0;
        music_player->stop();
    }
    if (button == music_exit_button) {
        for (QWidget *widget : trackBarWidgets())
            widget->hide();
        trackMayRepeat = 0;
        music_player->stop();
    }
}

void pet_init::testtt()
{
    // An ended track reports position == duration; play() then starts it again from 0. A track
    // the user paused or stopped may sit at that same point, so it repeats only while allowed.
    if (trackMayRepeat == 1 && music_player->position() == music_player->duration())
        music_player->play();
}
