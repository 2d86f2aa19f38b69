#include "character/movie_table.h"
#include "media/clip_categories.h"
#include "media/track_repeat.h"
#include "platform/asset_paths.h"
#include "platform/asset_picture.h"
#include "window/TavelinMain.h"
#include "window/style.h"

#include <QAction>
#include <QBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMediaPlayer>
#include <QMovie>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

namespace {

// What each of the bar's five buttons does, in the order music_about tests them.
struct BarButtonRow
{
    QPushButton *pet_init::*button;
    bool hidesBar;
    // The enabled states of start, pause and stop afterwards; none: they stay as they are.
    std::optional<TrackTransport> transport;
    void (QMediaPlayer::*playerCall)(); // null: the player is left alone
    bool repeatsAfter; // with a player call: whether the poll may restart the track afterwards
};

// clang-format off
constexpr std::array<BarButtonRow, 5> barButtons { {
        {&pet_init::music_menu_hide,    true,  std::nullopt,            nullptr,              false},
        {&pet_init::music_puase_button, false, TrackTransport::Paused,  &QMediaPlayer::pause, false},
        {&pet_init::music_start_button, false, TrackTransport::Playing, &QMediaPlayer::play,  true},
        {&pet_init::music_stop_button,  false, TrackTransport::Stopped, &QMediaPlayer::stop,  false},
        {&pet_init::music_exit_button,  true,  std::nullopt,            &QMediaPlayer::stop,  false},
} };
// clang-format on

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

    music_start_button->setIcon(QIcon(readAssetPicture(QStringLiteral("image/play.png"))));
    music_puase_button->setIcon(QIcon(readAssetPicture(QStringLiteral("image/pause.png"))));
    music_stop_button->setIcon(QIcon(readAssetPicture(QStringLiteral("image/stop.png"))));

    for (QPushButton *button : {music_start_button, music_puase_button, music_stop_button,
                                music_menu_hide, music_exit_button})
        button->setStyleSheet(QString::fromLatin1(buttonStyleSheet));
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

    setBandVisible(trackBarWidgets(), false);
}

QList<QWidget *> pet_init::trackBarWidgets() const
{
    return {music_name_label,  music_start_button, music_puase_button,
            music_stop_button, music_exit_button,  music_menu_hide};
}

void pet_init::showTransport(TrackTransport transport)
{
    music_start_button->setEnabled(transport != TrackTransport::Playing);
    music_puase_button->setEnabled(transport == TrackTransport::Playing);
    music_stop_button->setEnabled(transport != TrackTransport::Stopped);
}

void pet_init::chooseTrack(void (pet_init::*trackSlot)())
{
    const ClipCategoryRow &category = *std::find_if(
            std::begin(clipCategories), std::end(clipCategories),
            [trackSlot](const ClipCategoryRow &row) { return row.trackSlot == trackSlot; });
    const QList<QAction *> &entries = this->*(category.entries);
    const QStringList &clips = this->*(category.clips);
    const QStringList &names = this->*(category.names);
    // Only an entry of the latest menu names a track; any other sender changes nothing, so the
    // match is found before anything is shown.
    QObject *entry = sender();
    int chosen = -1;
    const int count = qMin(this->*(category.count), entries.size());
    for (int i = 0; i < count; ++i) {
        if (entries.at(i) == entry)
            chosen = i;
    }
    if (chosen < 0 || chosen >= clips.size() || chosen >= names.size())
        return;

    // The name first: the bar takes its width from it, and the window is placed for that width.
    music_name_label->setText(names.at(chosen));
    setBandVisible(trackBarWidgets(), true);
    music_player->setMedia(QMediaContent(assetUrl(clips.at(chosen))));
    music_player->setVolume(30);
    trackMayRepeat = true;
    music_player->play();
    showTransport(TrackTransport::Playing);
    if (category.poseState >= 0) {
        // The pose stays until a hot spot or the farewell changes it; the animation timer is
        // left alone.
        QMovie *pose = movieOfState(*this, category.poseState);
        showMovie(pose);
        AnimeFlag = category.poseState;
        pose->start();
    }
}

void pet_init::sing()
{
    chooseTrack(&pet_init::sing);
}

void pet_init::bgm()
{
    chooseTrack(&pet_init::bgm);
}

void pet_init::music()
{
    chooseTrack(&pet_init::music);
}

void pet_init::chao()
{
    chooseTrack(&pet_init::chao);
}

void pet_init::music_about()
{
    // Each button is tested on its own; within a branch the widgets change first and the
    // player call comes last.
    QObject *sent = sender();
    for (const BarButtonRow &row : barButtons) {
        if (sent != this->*(row.button))
            continue;
        if (row.hidesBar)
            setBandVisible(trackBarWidgets(), false);
        if (row.transport)
            showTransport(*row.transport);
        if (row.playerCall) {
            trackMayRepeat = row.repeatsAfter;
            (music_player->*(row.playerCall))();
        }
    }
}

void pet_init::testtt()
{
    // A track the user paused or stopped may sit at its end too, so only a track that is to play
    // is looked at. After a track has ended stop() does nothing, so one that cannot play is told
    // apart by its status, not by its state.
    if (!trackMayRepeat)
        return;
    switch (trackPollAction(music_player->mediaStatus(), music_player->error(),
                            music_player->position(), music_player->duration())) {
    case TrackPollAction::Leave:
        return;
    case TrackPollAction::PlayAgain:
        music_player->play();
        return;
    case TrackPollAction::Stop:
        trackMayRepeat = false;
        showTransport(TrackTransport::Stopped);
        music_player->stop();
        return;
    }
}
