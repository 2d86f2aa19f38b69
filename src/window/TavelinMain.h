#pragma once

#include "platform/window_shape.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class Brisel_clock;
class FramePreparation;
class FrameStore;
struct ClipCategoryRow;
class QAction;
class QCloseEvent;
class QHBoxLayout;
class QIntValidator;
class QLabel;
class QLineEdit;
class QMediaPlayer;
class QMenu;
class QMouseEvent;
class QMovie;
class QPushButton;
class QTimer;

// What the track bar's start, pause and stop buttons offer: each state enables the buttons that
// lead out of it.
enum class TrackTransport { Playing, Paused, Stopped };

// The pet window: the one top-level window, holding every widget, player, timer, movie and the
// clip catalogue for the life of the process. Its member functions live in the folder of the
// subsystem that owns them: window/, character/, media/ and alarm/.
class pet_init : public QWidget
{
    Q_OBJECT

public:
    // Scans the clip folders, then builds and shows the window. Throws ClipFolderError when a
    // clip folder cannot be listed; no window exists then.
    pet_init();
    ~pet_init() override;

    // Her window at its largest, with the alarm panel and the track bar shown, in
    // device-independent pixels, with room to spare for the platforms' fonts: what the scale
    // factor must fit in the work area, so that she fits wherever she stands.
    static constexpr QSize largestSize {760, 800};

    // ---- window (src/window/) ----
    QLabel *giflabel = nullptr;
    QMediaPlayer *player = nullptr; // voice player: welcome, hot-spot voices, farewell; volume 70
    QMediaPlayer *music_player = nullptr; // track player, volume 30 at each track choice
    int mouselag = 0; // 1 while a drag runs, 0 otherwise
    std::optional<QPoint> _startPos; // press point of the running drag, in window coordinates
    std::optional<QPoint> _endPos; // offset applied by the latest move of the running drag

    // ---- context menu (src/window/context_menu.cpp) ----
    QMenu *submenu = nullptr; // the menu of the latest request
    QAction *exits = nullptr; // its "退出" entry

    // ---- animation (src/character/animation.cpp) ----
    int AnimeFlag
            = 0; // animation state: 0 greeting/idle, 1 idle, 2-6 and 9-11 reactions, 12-14 poses
    int endflag = 0; // 1 once the farewell has run; the next tick ends the program
    QTimer *timer = nullptr; // animation timer; its tick is finishgif
    QMovie *gif0 = nullptr; // greeting
    QMovie *gif1 = nullptr; // idle
    QMovie *gif2 = nullptr; // open-eyed talk
    QMovie *gif3 = nullptr; // talk to the left
    QMovie *gif4 = nullptr; // talk to the right
    QMovie *gif5 = nullptr; // laugh
    QMovie *gif6 = nullptr; // talk upward
    QMovie *gif9 = nullptr; // closed-eyed talk
    QMovie *gif10 = nullptr; // wink
    QMovie *gif11 = nullptr; // sad
    QMovie *gif12 = nullptr; // recorder
    QMovie *gif13 = nullptr; // singing
    QMovie *gif14 = nullptr; // singing, for the babble clips

    // ---- hot spots (src/character/hot_spots.cpp) ----
    QPushButton *welcome = nullptr;
    QPushButton *laugh_button = nullptr;
    QPushButton *angry_button = nullptr;
    QPushButton *head_button = nullptr;
    QPushButton *head2_button = nullptr;
    QPushButton *neck_button = nullptr;
    QPushButton *earleft_button = nullptr;
    QPushButton *earright_button = nullptr;
    QPushButton *talk1_button = nullptr;
    QPushButton *talk2_button = nullptr;

    // ---- clip catalogue (src/media/catalogue.cpp) ----
    QStringList LaughFile, AngryFile, CuteFile, nikoFile, headFile, talk1File, talk2File;
    int LaughFileNum = 0, AngryFileNum = 0, CuteFileNum = 0, nikoFileNum = 0, headFileNum = 0,
        talk1FileNum = 0, talk2FileNum = 0;
    QStringList SingFilePath, MusicFilePath, BgmFilePath, ChaoFilePath;
    QStringList SingFileName, MusicFileName, BgmFileName, ChaoFileName;
    int SingFileNum = 0, MusicFileNum = 0, BgmFileNum = 0, ChaoFileNum = 0;

    // ---- track bar (src/media/track_bar.cpp) ----
    QTimer *timer2 = nullptr; // the one-second repeat poll
    QLabel *music_name_label = nullptr;
    QPushButton *music_start_button = nullptr;
    QPushButton *music_puase_button = nullptr;
    QPushButton *music_stop_button = nullptr;
    QPushButton *music_menu_hide = nullptr;
    QPushButton *music_exit_button = nullptr;
    QList<QAction *> sings, bgms, musics, chaos; // entries of the latest menu, per track category

    // ---- alarm panel (src/alarm/alarm_panel.cpp) ----
    QPixmap pic_clock;
    QLabel *pic_clocklabel = nullptr;
    QLineEdit *hour_edit = nullptr;
    QLineEdit *minute_edit = nullptr;
    QLabel *hour_print = nullptr;
    QLabel *minute_print = nullptr;
    QPushButton *clock_button = nullptr;
    QPushButton *cancel_clock_button = nullptr;
    int clock_staus = 1; // 1 while no alarm counts (a start is allowed), 0 while one counts
    Brisel_clock *a_Brisel_clock = nullptr; // the worker of the latest start

public slots:
    void finishgif();
    void bye_bee();

    void start_anime();
    void laughspeak();
    void angryspeak();
    void neckspeak();
    void headspeak();
    void earspeak();
    void talk1();
    void talk2();

    void sing();
    void bgm();
    void music();
    void chao();
    void music_about();
    void testtt();

    void clock();
    void clock_on();
    void clock_off();

    void subMenuEvent();
    void showcontextmenu(QPoint pos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // A close from the window manager (Alt+F4, a task bar's close) is her 退出: the farewell, and
    // the event loop's end with it. At the end of the session she closes at once.
    void closeEvent(QCloseEvent *event) override;

private:
    void InitMeau();
    void initUI();

    // Where a mouse event's pointer is in window coordinates, for dragging.
    QPoint pointerInWindow(const QMouseEvent *event) const;

    // Logs what a media player cannot play (tavelin.media) and warns once when Qt has no media
    // service at all.
    void reportPlayerFailures(QMediaPlayer *mediaPlayer);

    // Steps of initUI, each defined beside the subsystem it builds.
    void createAnimationTimer();
    void createRepeatPoll();
    void createImageLabel();
    void createMovies();
    void startGreeting();
    // After show(): the greeting's 2000 ms start again when the window is first on screen.
    void countGreetingFromFirstExposure();
    void createVoicePlayer();
    void createHotSpots();
    void createAlarmButtons();
    void createTrackBar();
    void createAlarmPanelWidgets();
    void fillAlarmBand(QHBoxLayout *clockbox);
    void fillTrackBand(QHBoxLayout *musicbox);
    void layOutHotSpots();
    void layOutWindow();
    void setUpContextMenu();
    // Notes when the application is told to quit by the platform (the session manager's end of
    // the session), which closes her window first.
    void watchForSessionEnd();
    // Her name and icon for the task bar and the window lists: "tavelin", and the launcher's icon
    // drawn from her idle movie.
    void nameWindow();
    bool sessionEnds = false; // the platform asked the application to quit

    // Shows or hides the widgets of a band (the alarm panel above her, the track bar below).
    // Her image keeps its place on the screen; a window grown for a band is then shifted, just
    // as far as needed, into the work area of her screen.
    void setBandVisible(const QList<QWidget *> &bandWidgets, bool visible);
    // Where a window of this geometry goes to lie inside the work area of her screen, shifted
    // just enough. One taller than the area keeps its top in it (keepTop) or its bottom.
    QPoint insideWorkArea(const QRect &window, bool keepTop) const;

    // The window's shape follows what is painted: the movie's frame on screen plus the visible
    // widgets of the bands. Transparent pixels then let the mouse through to the desktop, and
    // without a compositor the desktop shows around her (X11 only; elsewhere the window
    // system does this by itself).
    void setUpWindowShape();
    // The shape for the label's movie and frame now, its frame drawn at `drawnAt` in the label.
    void updateWindowShape(windowshape::Sending sending = windowshape::Sending::AtOnce);
    void updateWindowShapeFor(const QPoint &drawnAt,
                              windowshape::Sending sending = windowshape::Sending::AtOnce);
    bool shapeFollowsFrames = false; // set up: each frame shown updates the shape
    // A frame's exact shape left for the label's paint of that frame to set.
    bool shapeWaitsForPaint = false;
    // Where the shape is what shows (X11 without a compositor), it follows the pixels exactly.
    bool shapeIsWhatShows() const;
    bool followsPaintedShape = false; // the platform needs a shape (X11)
    // True while the frame on screen paints too little to be clicked, on a platform without a
    // shape: the label then paints an invisible fill that takes the mouse.
    bool labelNeedsReachableFill = false;
    // The window's shape for a frame seen, placed where the frame shows: made once per frame and
    // placement, so a frame seen again costs a lookup, and its shape, sharing its data with the
    // one applied when it was last on screen, compares equal at once.
    struct PlacedFrameShape
    {
        QPoint drawnAt; // the frame's top left in the label when the shape was made
        bool tooLittle = false; // the frame paints too little to be clicked
        QRegion shape; // in the window's coordinates
        windowshape::PreparedShape prepared; // the exact shape, once applied
    };
    QHash<QPair<QMovie *, int>, PlacedFrameShape> frameShapes; // each frame seen
    // Under a compositor, where the shape only takes the mouse: for each movie, the union of the
    // shapes of its frames seen so far.
    QHash<QMovie *, QRegion> movieInputShapes;
    QVector<QWidget *> shapedChildren; // the window's child widgets, whose geometry shapes it
    // The geometry of the label and of every other visible child, for which frameShapes hold;
    // a band shown or hidden moves the label or adds to the shape, and they are made anew.
    QVector<QRect> frameShapesPlacement;
    bool frameShapesAreExact = false; // frameShapes hold exact pixels, not a coarse grid
    QRegion appliedShape; // the shape the window has now
    // The frame whose shape appliedShape is, at the placement frameShapes hold; none after a
    // change of placement or of kind of shape.
    QPair<QMovie *, int> appliedShapeFrame {nullptr, -1};
    bool frameShapePlacementChanged();
    PlacedFrameShape placedFrameShape(QMovie *movie, const QPoint &drawnAt, bool exact) const;

    // One step of the animation tick: stop a movie, show and start the next, set the state, and
    // restart the timer when restartMsec > 0.
    void showNextMovie(QMovie *stopped, QMovie *shown, int nextState, int restartMsec);
    // Puts a movie on the image label. A movie that leaves the label while running pauses, so
    // nobody pays for decoding frames nobody sees; shown again, it first steps on to the frame
    // it would have reached had it kept running, so nothing looks different.
    void showMovie(QMovie *movie);
    QHash<QMovie *, qint64> unseenSinceMsec; // paused unseen movies, with when they left
    QElapsedTimer movieClock; // the time base of unseenSinceMsec
    // The decoded frames of each readable movie, and what decodes them after start-up.
    QHash<QMovie *, std::shared_ptr<FrameStore>> frameStores;
    FramePreparation *framePreparation = nullptr;
    // The label is repainted over what changed from the frame it shows (labelShowsFrame, -1
    // for none yet) to the movie's new frame, and in whole when the movie changes.
    void repaintOnlyWhatChanges(QMovie *movie, bool newOnLabel);
    void paintFramesByCopying();
    // A new frame of a movie: on the label, it is repainted where it changed, and the window's
    // shape follows it.
    void showFrame(QMovie *movie, int frame);
    // The part of the label that differs between the frame it shows and `frame`, from now on
    // the frame it shows; the step is then a repaint to come.
    QRegion changedPartOfStep(QMovie *movie, int frame, const QPoint &drawnAt);
    // Where the window allows (canPaintStepAtOnce), a step is painted straight into the
    // window's backing store and put on screen, its shape with it (paintStepAtOnce), by a timer
    // of no delay: the changed parts of the steps since its last paint add up in stepToPaint.
    // Elsewhere, or should the frame be missing (paintStepAtOnce false), Qt repaints the label's
    // changed part (leaveStepToRepaint).
    bool canPaintStepAtOnce() const;
    void paintPendingStep();
    bool paintStepAtOnce(QMovie *movie, const QRegion &changed, const QPoint &drawnAt);
    void leaveStepToRepaint(QMovie *movie, int frame, const QRegion &changed,
                            const QPoint &drawnAt);
    QRegion stepToPaint;
    QTimer *stepPaintTimer = nullptr;
    int labelShowsFrame = -1;
    // The step of a movie the label was last asked to repaint, what changed from frame `from` to
    // frame `to`, until it is painted: while it is set, that repaint is still to come.
    struct RepaintStep
    {
        QMovie *movie = nullptr;
        int from = -1;
        int to = -1;
    };
    RepaintStep repaintToCome;
    // The label is still to repaint the step of `movie` to `frame`.
    bool repaintComesFor(QMovie *movie, int frame) const;

    // ---- private state of the hot spots (src/character/) ----
    // Shows a reaction movie, enters its state and restarts the animation timer at its interval.
    void startReaction(QMovie *movie, int state, int intervalMsec);
    // Plays a clip drawn uniformly from the clip category of a voice slot; a category without
    // clips plays nothing.
    void playVoiceOf(void (pet_init::*voiceSlot)());

    // ---- private state of the track bar (src/media/) ----
    // True while the repeat poll may restart the track at its end: set by a track choice and the
    // start button, cleared by pause, stop, "退出" and the poll stopping a track that cannot play.
    // After a track has ended stop() does nothing (position still equals duration), so without it
    // the next poll would undo a stop.
    bool trackMayRepeat = false;
    // The bar's label and its five buttons, in the order they are shown.
    QList<QWidget *> trackBarWidgets() const;
    // Sets the enabled states of start, pause and stop for a transport state.
    void showTransport(TrackTransport transport);
    // The track slot's work: plays the track whose entry sent the signal and puts her in the
    // category's pose; any other sender changes nothing.
    void chooseTrack(void (pet_init::*trackSlot)());

    // ---- private state of the context menu (src/window/context_menu.cpp) ----
    // Called by mouseReleaseEvent for every release that reaches the window.
    void contextMenuButtonReleased(QMouseEvent *event);
    // Sees every menu request on the image label before it becomes customContextMenuRequested;
    // true holds it back until the right button is released.
    bool holdMenuRequestUntilRelease(QEvent *event);
    // True from a right press on the image that asked for the menu until that button's release.
    bool menuAwaitsRelease = false;
    // Adds one entry per track to a category's submenu and refills its entry list.
    void addTrackEntries(QMenu *categoryMenu, const ClipCategoryRow &category);

    // ---- private state of the alarm panel (src/alarm/) ----
    // Called by the destructor and at the end of the event loop: every worker still running is
    // shut and waited for, so no alarm thread outlives the window.
    void stopAlarmWorkers();
    // Shows or hides the seven panel widgets together, as one band.
    void setAlarmPanelVisible(bool visible);
    // Replaces a_Brisel_clock by a started worker; the replaced one is deleted once its thread
    // has ended.
    void startAlarmWorker(int hour, int minute);
    QIntValidator *hourValidator = nullptr; // 0..23
    QIntValidator *minuteValidator = nullptr; // 0..59
};
