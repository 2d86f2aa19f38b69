#include "character/hot_spot_table.h"
#include "character/movie_table.h"
#include "media/clip_categories.h"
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

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// A row that names a state without a movie or a category that is not scanned fails to compile.
constexpr bool hotSpotTableIsConsistent()
{
    for (const HotSpotRow &row : hotSpotTable) {
        if (row.state >= 0 && !isAnimationState(row.state))
            return false;
        if (row.voiceCategory && !isVoiceCategory(row.voiceCategory))
            return false;
    }
    return true;
}
static_assert(hotSpotTableIsConsistent(),
              "a hot spot names a state or voice category that is not there");

} // namespace

void pet_init::createHotSpots()
{
    // One effect per hot spot, as a graphics effect belongs to a single widget. Opacity 0 draws
    // nothing at all, not even a focus mark, while the button still takes clicks.
    std::array<QGraphicsOpacityEffect *, std::size(hotSpotTable)> effects {};
    for (auto &effect : effects) {
        effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0);
    }
    for (const HotSpotRow &row : hotSpotTable) {
        auto *spot = new QPushButton(QString::fromLatin1(row.text), giflabel);
        this->*(row.button) = spot;
        if (row.voiceSlot) {
            // The animation switches first, then the clip starts: slots run in connection order.
            connect(spot, &QPushButton::clicked, this, &pet_init::start_anime);
            connect(spot, &QPushButton::clicked, this, row.voiceSlot);
        }
        if (row.fixedWidth > 0)
            spot->setFixedWidth(row.fixedWidth);
        spot->setFixedHeight(row.fixedHeight);
    }
    for (std::size_t i = 0; i < std::size(hotSpotTable); ++i) {
        QPushButton *spot = this->*(hotSpotTable[i].button);
        spot->setGraphicsEffect(effects[i]);
        // Although an opacity-0 effect draws nothing, Qt still opens a painter on the window's
        // backing store for each hot spot under every repaint of the label, that is at each
        // frame of the movie. A widget with updates off is passed over there; it still takes
        // clicks, keyboard focus and the space bar.
        spot->setUpdatesEnabled(false);
    }
}

void pet_init::layOutHotSpots()
{
    auto *vbbox = new QVBoxLayout;
    for (int rowIndex = 0; rowIndex < int(std::size(hotSpotLayoutRows)); ++rowIndex) {
        auto *rowBox = new QHBoxLayout;
        rowBox->setObjectName(QString::fromLatin1(hotSpotLayoutRows[rowIndex]));
        for (int column = 0; column < 2; ++column) {
            for (const HotSpotRow &spot : hotSpotTable) {
                if (spot.layoutRow != rowIndex + 1 || spot.column != column)
                    continue;
                if (spot.stretchBefore > 0)
                    rowBox->addStretch(spot.stretchBefore);
                rowBox->addWidget(this->*(spot.button));
                if (spot.stretchAfter > 0)
                    rowBox->addStretch(spot.stretchAfter);
            }
        }
        vbbox->addLayout(rowBox);
    }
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
    const HotSpotRow *spot = hotSpotRowOf(*this, sender());
    if (spot && spot->state >= 0)
        startReaction(movieOfState(*this, spot->state), spot->state, spot->intervalMsec);
}

void pet_init::playVoiceOf(void (pet_init::*voiceSlot)())
{
    const HotSpotRow *spot = std::find_if(
            std::begin(hotSpotTable), std::end(hotSpotTable),
            [voiceSlot](const HotSpotRow &row) { return row.voiceSlot == voiceSlot; });
    const ClipCategoryRow *category = clipCategory(spot->voiceCategory);
    const QStringList &clips = this->*(category->clips);
    const int clipCount = this->*(category->count);
    // A category without clips has nothing to draw from: the reaction animation (already
    // started) runs on its own and the voice player is left as it is.
    if (clipCount <= 0 || clips.isEmpty())
        return;
    const int drawn = QRandomGenerator::global()->bounded(qMin(clipCount, clips.size()));
    player->setMedia(QMediaContent(assetUrl(clips.at(drawn))));
    player->play();
}

// Each voice slot plays its hot spots' clip category (the table says which).
void pet_init::laughspeak()
{
    playVoiceOf(&pet_init::laughspeak);
}

void pet_init::angryspeak()
{
    playVoiceOf(&pet_init::angryspeak);
}

void pet_init::neckspeak()
{
    playVoiceOf(&pet_init::neckspeak);
}

void pet_init::headspeak()
{
    playVoiceOf(&pet_init::headspeak);
}

void pet_init::earspeak()
{
    playVoiceOf(&pet_init::earspeak);
}

void pet_init::talk1()
{
    playVoiceOf(&pet_init::talk1);
}

void pet_init::talk2()
{
    playVoiceOf(&pet_init::talk2);
}
