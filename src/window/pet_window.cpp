#include "window/TavelinMain.h"

#include "platform/asset_paths.h"
#include "platform/media_backend.h"
#include "platform/start_up_warming.h"
#include "platform/window_move.h"
#include "support/log_categories.h"
#include "window/stage.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QWindow>

pet_init::pet_init()
    : QWidget(nullptr)
{
    InitMeau();
    initUI();
}

pet_init::~pet_init()
{
    stopAlarmWorkers();
}

void pet_init::initUI()
{
    AnimeFlag = 0;
    endflag = 0;
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    createAnimationTimer();
    createRepeatPoll();
    createImageLabel();
    createMovies();
    startGreeting();
    StartUpWarming::finish(); // the media backend is loaded before the players use it
    prepareMediaBackend();
    music_player = new QMediaPlayer(this);
    reportPlayerFailures(music_player);
    createVoicePlayer();
    createHotSpots();
    createAlarmButtons();
    createTrackBar();
    createAlarmPanelWidgets();
    layOutWindow();
    setUpContextMenu();
    stage->setUpWindowShape();
    show();
    countGreetingFromFirstExposure();
}

void pet_init::createImageLabel()
{
    giflabel = new QLabel(this);
    giflabel->setScaledContents(false);
    giflabel->setFixedWidth(720);
    giflabel->setFixedHeight(600);
    stage = new Stage(this, giflabel, frameStores);
}

void pet_init::createVoicePlayer()
{
    player = new QMediaPlayer(this);
    reportPlayerFailures(player);
    player->setMedia(QMediaContent(assetUrl(QStringLiteral("music/welcome.mp3"))));
    player->setVolume(70);
    player->play();
}

void pet_init::layOutWindow()
{
    auto *clockbox = new QHBoxLayout;
    fillAlarmBand(clockbox);
    auto *musicbox = new QHBoxLayout;
    fillTrackBand(musicbox);
    layOutHotSpots();

    auto *mainbox = new QVBoxLayout;
    mainbox->addLayout(clockbox);
    mainbox->addWidget(giflabel);
    mainbox->addLayout(musicbox);
    // A top-level window grows when a band is shown but would not shrink when it hides again;
    // this keeps the window exactly the size of what is shown.
    mainbox->setSizeConstraint(QLayout::SetFixedSize);
    setLayout(mainbox);
}

namespace {

// Without a media service Qt plays nothing at all: the most common reason for a silent pet. Said
// once, whichever player finds it first.
void warnNoMediaService()
{
    static bool warned = false;
    if (warned)
        return;
    warned = true;
    qCWarning(tavelinMedia,
              "no sound: Qt has no media service for playback. On Debian, install "
              "libqt5multimedia5-plugins (Qt's GStreamer media service), gstreamer1.0-plugins-base "
              "and gstreamer1.0-plugins-good.");
}

// The media backend behind a working service may still lack what it needs to play MP3 files.
void warnMissingBackendPieces()
{
    const QString missing = missingMediaBackendPieces();
    if (!missing.isEmpty())
        qCWarning(tavelinMedia).noquote() << "no sound:" << missing + QLatin1Char('.');
}

} // namespace

void pet_init::reportPlayerFailures(QMediaPlayer *mediaPlayer)
{
    if (mediaPlayer->availability() == QMultimedia::ServiceMissing)
        warnNoMediaService();
    else if (mediaPlayer == music_player)
        warnMissingBackendPieces();
    connect(mediaPlayer, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            [this, mediaPlayer](QMediaPlayer::Error error) {
                if (error == QMediaPlayer::ServiceMissingError) {
                    warnNoMediaService();
                    return;
                }
                qCDebug(tavelinMedia).noquote()
                        << (mediaPlayer == player ? "voice player:" : "track player:")
                        << mediaPlayer->media().request().url().toString() << "-"
                        << mediaPlayer->errorString();
            });
}

namespace {

bool isDragButton(Qt::MouseButton button)
{
    return button == Qt::MiddleButton || button == Qt::RightButton || button == Qt::LeftButton;
}

} // namespace

void pet_init::mousePressEvent(QMouseEvent *event)
{
    if (dragHandedOver)
        endHandedOverDrag();
    if (!isDragButton(event->button()))
        return;
    mouselag = 1;
    _startPos = pointerInWindow(event);
    // A right press may still be a click, whose release opens the menu: a window system that
    // moves the window keeps the release to itself, so that drag is handed over only once the
    // pointer moves.
    if (event->button() != Qt::RightButton)
        handDragOver(event->button());
}

bool pet_init::handDragOver(Qt::MouseButton button)
{
    if (!windowmove::handsDragsOver()
        || (button == Qt::RightButton && !windowmove::endsMovesAtAnyButtonsRelease()))
        return false;
    QWindow *window = windowHandle();
    // From here the window system moves her, keeping the grabbed point under the pointer, and
    // the button's release goes to it.
    dragHandedOver = window && window->startSystemMove();
    return dragHandedOver;
}

void pet_init::endHandedOverDrag()
{
    dragHandedOver = false;
    mouselag = 0;
    _startPos.reset();
    _endPos.reset();
    if (menuAwaitsRelease) {
        menuAwaitsRelease = false;
        subMenuEvent();
    }
}

QPoint pet_init::pointerInWindow(const QMouseEvent *event) const
{
    // From the pointer's place on the screen and the place the window was last moved to: while a
    // move is still on its way to the window system, the event's own window coordinates count
    // from the old place, and each such event would make a fast drag overshoot.
    return event->globalPos() - pos();
}

void pet_init::mouseMoveEvent(QMouseEvent *event)
{
    if (dragHandedOver) {
        // The window system gives the pointer back when its move ends.
        if (!(event->buttons() & (Qt::LeftButton | Qt::MiddleButton | Qt::RightButton)))
            endHandedOverDrag();
        return;
    }
    if (mouselag != 1 || !_startPos)
        return;
    if ((event->buttons() & Qt::RightButton) && handDragOver(Qt::RightButton))
        return;
    _endPos = pointerInWindow(event) - *_startPos;
    move(pos() + *_endPos);
}

void pet_init::mouseReleaseEvent(QMouseEvent *event)
{
    if (dragHandedOver) {
        endHandedOverDrag();
        return;
    }
    if (isDragButton(event->button())) {
        _startPos.reset();
        _endPos.reset();
        mouselag = 0;
    }
    contextMenuButtonReleased(event);
}

void pet_init::enterEvent(QEvent *event)
{
    // A window system that moved her took the pointer away at the start and gives it back over
    // her when the move ends; without mouse tracking no motion tells it otherwise.
    if (dragHandedOver)
        endHandedOverDrag();
    QWidget::enterEvent(event);
}
