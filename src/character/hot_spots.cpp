#include "platform/asset_paths.h"
#include "window/TavelinMain.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMediaPlayer>
#include <QMovie>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <array>

void pet_init::createHotSpots()
{
    // One effect per hot spot: a graphics effect belongs to a single widget.
    std::array<QGraphicsOpacityEffect *, 10> effects {};
    for (auto &effect : effects) {
        effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0);
    }

    auto hotSpot = [this](const QString &text) { return new QPushButton(text, giflabel); };
    auto react = [this](QPushButton *button, void (pet_init::*voice)()) {
        // The animation switches first, then the clip starts: slots run in connection order.
        connect(button, &QPushButton::clicked, this, &pet_init::start_anime);
        connect(button, &QPushButton::clicked, this, voice);
    };

    welcome = hotSpot(QString());
    welcome->setFixedHeight(45);

    laugh_button = hotSpot(QStringLiteral("laugh"));
    react(laugh_button, &pet_init::laughspeak);
    laugh_button->setFixedHeight(50);

    angry_button = hotSpot(QStringLiteral("angry"));
    react(angry_button, &pet_init::angryspeak);
    angry_button->setFixedSize(200, 40);

    head_button = hotSpot(QStringLiteral("head"));
    react(head_button, &pet_init::headspeak);
    head_button->setFixedHeight(80);

    head2_button = hotSpot(QStringLiteral("hear2"));
    react(head2_button, &pet_init::headspeak);
    head2_button->setFixedHeight(80);

    neck_button = hotSpot(QStringLiteral("neck"));
    react(neck_button, &pet_init::neckspeak);
    neck_button->setFixedHeight(30);

    earright_button = hotSpot(QStringLiteral("earright"));
    react(earright_button, &pet_init::earspeak);
    earright_button->setFixedHeight(40);

    earleft_button = hotSpot(QStringLiteral("earleft"));
    react(earleft_button, &pet_init::earspeak);
    earleft_button->setFixedHeight(40);

    talk1_button = hotSpot(QStringLiteral("talk1"));
    react(talk1_button, &pet_init::talk1);
    talk1_button->setFixedHeight(80);

    talk2_button = hotSpot(QStringLiteral("talk2"));
    react(talk2_button, &pet_init::talk2);
    talk2_button->setFixedSize(300, 60);

    const std::array<QPushButton *, 10> spots {
            welcome,     laugh_button,    angry_button,   head_button,  head2_button,
            neck_button, earright_button, earleft_button, talk1_button, talk2_button};
    for (std::size_t i = 0; i < spots.size(); ++i)
        spots[i]->setGraphicsEffect(effects[i]);
}

void pet_init::layOutHotSpots()
{
    auto *vbhbox7 = new QHBoxLayout;
    vbhbox7->addStretch(1);
    vbhbox7->addWidget(welcome);
    vbhbox7->addStretch(1);

    auto *vbhbox2 = new QHBoxLayout;
    vbhbox2->addStretch(2);
    vbhbox2->addWidget(head_button);
    vbhbox2->addStretch(1);
    vbhbox2->addWidget(head2_button);
    vbhbox2->addStretch(2);

    auto *vbhbox4 = new QHBoxLayout;
    vbhbox4->addStretch(3);
    vbhbox4->addWidget(neck_button);
    vbhbox4->addStretch(3);

    auto *vbhbox1 = new QHBoxLayout;
    vbhbox1->addStretch(1);
    vbhbox1->addWidget(earleft_button);
    vbhbox1->addWidget(earright_button);
    vbhbox1->addStretch(1);

    auto *vbhbox3 = new QHBoxLayout;
    vbhbox3->addStretch(2);
    vbhbox3->addWidget(laugh_button);
    vbhbox3->addStretch(2);

    auto *vbhbox0 = new QHBoxLayout;
    vbhbox0->addStretch(3);
    vbhbox0->addWidget(talk1_button);
    vbhbox0->addStretch(3);

    auto *vbhbox5 = new QHBoxLayout;
    vbhbox5->addStretch(1);
    vbhbox5->addWidget(angry_button);
    vbhbox5->addStretch(1);

    auto *vbhbox6 = new QHBoxLayout;
    vbhbox6->addStretch(1);
    vbhbox6->addWidget(talk2_button);
    vbhbox6->addStretch(1);

    auto *vbbox = new QVBoxLayout;
    for (QHBoxLayout *row :
         {vbhbox7, vbhbox2, vbhbox4, vbhbox1, vbhbox3, vbhbox0, vbhbox5, vbhbox6})
        vbbox->addLayout(row);
    giflabel->setLayout(vbbox);
}

void pet_init::startReaction(QMovie *movie, int state, int intervalMsec)
{
    showMovie(movie);
    AnimeFlag = state;
    movie->start();
    timer->start(intervalMsec);
}

void pet_init::start_anime()
{
    QObject *spot = sender();
    if (spot == talk2_button)
        startReaction(gif2, 2, 4200);
    else if (spot == angry_button)
        startReaction(gif11, 11, 2000);
    else if (spot == earleft_button || spot == head_button)
        startReaction(gif3, 3, 2000);
    else if (spot == earright_button || spot == head2_button)
        startReaction(gif4, 4, 2000);
    else if (spot == laugh_button)
        startReaction(gif5, 5, 2000);
    else if (spot == neck_button)
        startReaction(gif6, 6, 2000);
    else if (spot == talk1_button)
        startReaction(gif9, 9, 2000);
}

void pet_init::playVoice(const QStringList &clips, int clipCount)
{
    // A category without clips has nothing to draw from: the reaction animation (already
    // started) runs on its own and the voice player is left as it is.
    if (clipCount <= 0 || clips.isEmpty())
        return;
    const int drawn = QRandomGenerator::global()->bounded(qMin(clipCount, clips.size()));
    player->setMedia(QMediaContent(assetUrl(clips.at(drawn))));
    player->play();
}

void pet_init::laughspeak()
{
    playVoice(LaughFile, LaughFileNum);
}

void pet_init::angryspeak()
{
    playVoice(AngryFile, AngryFileNum);
}

void pet_init::neckspeak()
{
    playVoice(headFile, headFileNum);
}

void pet_init::headspeak()
{
    playVoice(nikoFile, nikoFileNum);
}

void pet_init::earspeak()
{
    playVoice(CuteFile, CuteFileNum);
}

void pet_init::talk1()
{
    playVoice(talk1File, talk1FileNum);
}

void pet_init::talk2()
{
    playVoice(talk2File, talk2FileNum);
}
