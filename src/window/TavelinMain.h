#pragma once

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
class Stage;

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
    // True while the window system moves her for the running drag (it was handed over).
    bool dragHandedOver = false;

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
    void enterEvent(QEvent *event) override;
    // A close from the window manager (Alt+F4, a task bar's close) is her 退出: the farewell, and
    // the event loop's end with it. At the end of the session she closes at once.
    void closeEvent(QCloseEvent *event) override;

private:
    void InitMeau();
    void initUI();

    // Where a mouse event's pointer is in window coordinates, for dragging.
    QPoint pointerInWindow(const QMouseEvent *event) const;
    // Hands the running drag to the window system where it moves windows itself (Wayland); true
    // when it took it.
    bool handDragOver(Qt::MouseButton button);
    // Ends a drag the window system moved, once the pointer is seen without its button; a
    // right-drag's menu opens then, where the pointer is.
    void endHandedOverDrag();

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
    // Her name and icon for the task bar and the window lists: "tavelin", and, after her first
    // paint, the launcher's icon drawn from her idle movie's first frame.
    void nameWindow();
    bool sessionEnds = false; // the platform asked the application to quit

    // Shows or hides the widgets of a band (the alarm panel above her, the track bar below).
    // Her image keeps its place on the screen; a window grown for a band is then shifted, just
    // as far as needed, into the work area of her screen.
    void setBandVisible(const QList<QWidget *> &bandWidgets, bool visible);
    // Where a window of this geometry goes to lie inside the work area of her screen, shifted
    // just enough. One taller than the area keeps its top in it (keepTop) or its bottom.
    QPoint insideWorkArea(const QRect &window, bool keepTop) const;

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
    // Paints her frames into the window and shapes it after what shows.
    Stage *stage = nullptr;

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
