#include "window/TavelinMain.h"

#include "character/frame_store.h"
#include "platform/asset_paths.h"
#include "platform/media_backend.h"
#include "platform/sound_server.h"
#include "platform/start_up_warming.h"
#include "platform/window_move.h"
#include "support/event_hook.h"
#include "support/log_categories.h"
#include "window/icon_drawing.h"
#include "window/stage.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

// Without a sound server she can play nothing at all; said once, as she starts, and she goes on.
void warnNoSoundServer()
{
    const std::string problem = StartUpWarming::soundServerProblem();
    if (problem.empty())
        return;
    leaveServerComplaintsUnsaid();
    if (claimNoSoundServerLine())
        qCWarning(tavelinMedia, "no sound: %s; she goes on silently.", problem.c_str());
}

// Runs `then` from the event loop, once, after the widget has painted for the first time.
void afterFirstPaintOf(QWidget *widget, QObject *context, std::function<void()> then)
{
    auto *waits = new QObject(context); // until `then` has run
    widget->installEventFilter(new EventHook(
            waits, [waits, then = std::move(then), seen = false](QEvent *event) mutable {
                if (seen || event->type() != QEvent::Paint)
                    return false;
                seen = true;
                QTimer::singleShot(0, waits, [waits, then] {
                    then();
                    waits->deleteLater(); // and the hook with it
                });
                return false;
            }));
}

// The launcher's drawing at the sizes window lists show, from the first frame of her idle movie;
// a null icon when the frame paints nothing.
QIcon windowIconOf(const QImage &frame)
{
    QIcon icon;
    if (frame.isNull())
        return icon;
    for (const int side : iconSizes) {
        // Window lists show icons far smaller; with a 256-pixel one Qt started threads of its pool
        // (tst_no_pooled_threads), which would stay for the rest of her run.
        if (side > 128)
            break;
        const QImage drawn = drawIcon(frame, side);
        if (drawn.isNull())
            return QIcon();
        icon.addPixmap(QPixmap::fromImage(drawn));
    }
    return icon;
}

} // namespace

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
    warnNoSoundServer();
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
    watchForSessionEnd();
    nameWindow();
    show();
    countGreetingFromFirstExposure();
}

void pet_init::nameWindow()
{
    setWindowTitle(QStringLiteral("tavelin"));
    // The icon is drawn once her first frame is on screen, which it would otherwise hold up: from
    // the first frame of the idle movie, as the frame store already has it.
    afterFirstPaintOf(giflabel, this, [this] {
        const std::shared_ptr<FrameStore> idle = frameStores.value(gif1);
        const QIcon icon = idle ? windowIconOf(idle->frame(0)) : QIcon();
        if (!icon.isNull())
            setWindowIcon(icon);
    });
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

void pet_init::setBandVisible(const QList<QWidget *> &bandWidgets, bool visible)
{
    const QPoint imageBefore = giflabel->mapToGlobal(QPoint());
    const QSize sizeBefore = size();
    for (QWidget *widget : bandWidgets)
        widget->setVisible(visible);
    if (!isVisible())
        return;
    // The window takes its new size now rather than at the next layout pass, so it is placed
    // once, in the same turn of the event loop.
    layout()->activate();
    const QPoint imageShift = giflabel->mapToGlobal(QPoint()) - imageBefore;
    QPoint place = pos() - imageShift;
    if (size().height() > sizeBefore.height() || size().width() > sizeBefore.width()) {
        // The band above her pushed her image down in the window; one below did not.
        const bool grewAbove = imageShift.y() > 0;
        place = insideWorkArea(QRect(place, size()), grewAbove);
    }
    if (place != pos())
        move(place);
}

QPoint pet_init::insideWorkArea(const QRect &window, bool keepTop) const
{
    const QScreen *screen = QGuiApplication::screenAt(frameGeometry().center());
    if (!screen)
        screen = this->screen();
    const QRect area = screen->availableGeometry();
    const int x = std::max(area.left(), std::min(window.left(), area.right() + 1 - window.width()));
    int y = std::max(area.top(), std::min(window.top(), area.bottom() + 1 - window.height()));
    // Taller than the work area (a small screen with both bands): the band just opened stays in
    // it, and the other one goes past the edge.
    if (window.height() > area.height() && !keepTop)
        y = area.bottom() + 1 - window.height();
    return QPoint(x, y);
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

void pet_init::watchForSessionEnd()
{
    // Qt 5 quits by itself only through this event (the X session manager's "die"); the farewell's
    // own quit does not send it.
    qApp->installEventFilter(new EventHook(this, [this](QEvent *event) {
        if (event->type() == QEvent::Quit)
            sessionEnds = true;
        return false;
    }));
}

void pet_init::closeEvent(QCloseEvent *event)
{
    if (sessionEnds) {
        event->accept();
        return;
    }
    // The window stays until the farewell's tick ends the program; a second close meanwhile
    // does not put the end off.
    event->ignore();
    if (endflag != 1)
        bye_bee();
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
