// The alarm panel in the pet window: how it is built, its three states and their transitions, the
// warning box and the refusals, and the life of the workers it starts.
#include "alarm/clock.h"
#include "fake_wall_clock.h"
#include "pet_fixture.h"
#include "test_platform.h"
#include "sound_call_recorder.h"
#include "window/TavelinMain.h"

#include <QApplication>
#include <QBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// What the timer in closeNextBoxWithYes() copies out of a message box before pressing Yes, so that
// a test can compare it after the box has closed. seen stays false if no box came up, which is how
// typedTimes() tells a start without a warning.
struct BoxSeen
{
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Only compared by address with the pet window; nothing here follows the pointer.
    QWidget *parent = nullptr;
};

} // namespace

// Drives the panel through the pet window's own widgets and slots, then reads the outcome from
// clock_staus (1 idle, 0 counting), from the latest worker in a_Brisel_clock and from the recorded
// sound calls. Workers run on threads of their own, so whatever a worker does later is awaited
// with the QTRY macros, while what the window does within a click is compared at once.
class AlarmPanelTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every test function and every data row, so each row
    // gets its own clock, recorder and pet window.
    void init();
    void cleanup();

    void panelIsBuiltAboveTheImage();
    void hiddenAtStartAndTheWindowFollowsTheBand();
    void statesAndTransitions_data();
    void statesAndTransitions();
    void emptyFieldShowsTheWarning_data();
    void emptyFieldShowsTheWarning();
    void typedTimes_data();
    void typedTimes();
    void onlyTheStartButtonStarts();
    void ringsThenCancelSilences();
    void replacedWorkerLivesUntilItsThreadEnds();
    void manyStartsAndCancelsLeaveNoThreadsBehind();
    void closingTheWindowShutsItsWorkers();
    void endOfTheEventLoopShutsAndWaitsForWorkers();

private:
    QList<QWidget *> panelWidgets() const;
    void start(); // presses the start button, or sends its clicked when it is disabled
    void closeNextBoxWithYes(BoxSeen *seen);

    // A clock that stays at 10:30:00: an alarm for 10:30 rings at its first poll, any other
    // counts and never rings, and a cancelled worker ends at once.
    std::unique_ptr<testsupport::FakeWallClock> m_clock;
    // Its kinds() lists the sound calls in order: "ring" when an alarm goes off, "purge" when a
    // ringing one is silenced.
    std::unique_ptr<sound::SoundCallRecorder> m_sounds;
    testsupport::PetFixture m_fixture;
    // Null in tests that expect no box, and null again once the timer is deleted, so cleanup() can
    // delete it without asking.
    QPointer<QTimer> m_boxCloser;
};

// The clock and the recorder are made before the window and dropped after it, so that no worker
// the window starts runs without them.
void AlarmPanelTest::init()
{
    m_clock = std::make_unique<testsupport::FakeWallClock>(
            testsupport::wallTime("2024-03-10 10:30:00"), testsupport::FakeWallClock::Pace::Still);
    m_sounds = std::make_unique<sound::SoundCallRecorder>();
    QVERIFY2(m_fixture.setUp(), qPrintable(m_fixture.error()));
}

void AlarmPanelTest::cleanup()
{
    // The timer's lambda writes through a pointer to a BoxSeen on the finished test's stack, so it
    // must go before anything can run events again. Its parent is the test object, which outlives
    // the test and would otherwise keep it polling.
    delete m_boxCloser;
    m_fixture.tearDown(); // the window shuts its workers before the clock goes
    // Shutting a ringing worker during the teardown still makes a purge call, so the recorder goes
    // only after the window.
    m_sounds.reset();
    m_clock.reset();
}

// The widgets that show and hide together as the band; the image label below them is not one of
// them.
QList<QWidget *> AlarmPanelTest::panelWidgets() const
{
    return {m_fixture.pet().pic_clocklabel,     m_fixture.pet().hour_edit,
            m_fixture.pet().hour_print,         m_fixture.pet().minute_edit,
            m_fixture.pet().minute_print,       m_fixture.pet().clock_button,
            m_fixture.pet().cancel_clock_button};
}

// A disabled button gives no clicked for a mouse press, so the signal is then emitted directly.
// The slot still sees the button as its sender, and a second start while counting thus reaches the
// slot's own refusal instead of stopping at the disabled button.
void AlarmPanelTest::start()
{
    if (m_fixture.pet().clock_button->isEnabled() && m_fixture.pet().clock_button->isVisible())
        QTest::mouseClick(m_fixture.pet().clock_button, Qt::LeftButton);
    else
        emit m_fixture.pet().clock_button->clicked();
}

// Call this before the action that opens the box: the box is modal and holds up start() until it
// is closed, so only a timer running in the box's own event loop can press its button. The BoxSeen
// must live until the timer has fired or been deleted.
void AlarmPanelTest::closeNextBoxWithYes(BoxSeen *seen)
{
    m_boxCloser = new QTimer(this);
    m_boxCloser->setInterval(10);
    connect(m_boxCloser, &QTimer::timeout, this, [this, seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // No box yet, or a modal widget of another kind: the timer simply tries again 10 ms later.
        if (!box)
            return;
        seen->seen = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->buttons = box->standardButtons();
        seen->icon = box->icon();
        seen->parent = box->parentWidget();
        // One call answers one box. The timer stops before the click, so a second box would not be
        // closed or overwrite what was seen.
        m_boxCloser->stop();
        box->button(QMessageBox::Yes)->click();
    });
    m_boxCloser->start();
}

// Looks at the panel as constructed, before clock() has opened it. Hidden widgets have not been
// laid out, so it checks size limits and layout items instead of positions on screen.
void AlarmPanelTest::panelIsBuiltAboveTheImage()
{
    pet_init &pet = m_fixture.pet();
    QVERIFY(!pet.pic_clock.isNull());
    QCOMPARE(pet.pic_clock.size(), QSize(150, 100));
    QVERIFY(!pet.pic_clocklabel->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(pet.pic_clocklabel->hasScaledContents());
    QCOMPARE(pet.pic_clocklabel->minimumSize(), QSize(150, 100));
    QCOMPARE(pet.pic_clocklabel->maximumSize(), QSize(150, 100));

    for (QLineEdit *field : {pet.hour_edit, pet.minute_edit}) {
        QCOMPARE(field->minimumWidth(), 75);
        QCOMPARE(field->maximumWidth(), 75);
        QCOMPARE(field->text(), QString());
    }
    // The cast gives null for a missing validator or one of another type, hence the check before
    // the ranges are read.
    auto *hours = qobject_cast<const QIntValidator *>(pet.hour_edit->validator());
    auto *minutes = qobject_cast<const QIntValidator *>(pet.minute_edit->validator());
    QVERIFY(hours && minutes);
    QCOMPARE(hours->bottom(), 0);
    QCOMPARE(hours->top(), 23);
    QCOMPARE(minutes->bottom(), 0);
    QCOMPARE(minutes->top(), 59);
    // A QLineEdit does not own its validator; having the window as parent is what gets it deleted.
    QCOMPARE(hours->parent(), &pet);

    QCOMPARE(pet.hour_print->text(), QString("时"));
    QCOMPARE(pet.minute_print->text(), QString("分"));
    for (QLabel *unit : {pet.hour_print, pet.minute_print})
        QCOMPARE(unit->styleSheet(), QString("color:lightblue"));
    QCOMPARE(pet.clock_button->text(), QString("开始"));
    QCOMPARE(pet.cancel_clock_button->text(), QString("取消"));
    for (QPushButton *button : {pet.clock_button, pet.cancel_clock_button}) {
        QCOMPARE(button->minimumWidth(), 150);
        QCOMPARE(button->maximumWidth(), 150);
        QCOMPARE(button->styleSheet(),
                 QString("QPushButton{background-color:lightblue}QPushButton{border:2px}"
                         "QPushButton{border-radius:3px}"));
    }

    // The band: stretch, picture, the two rows, stretch; the first item of the main layout.
    auto *clockbox = qobject_cast<QHBoxLayout *>(pet.layout()->itemAt(0)->layout());
    QVERIFY(clockbox);
    QCOMPARE(clockbox->count(), 4);
    QVERIFY(clockbox->itemAt(0)->spacerItem());
    QCOMPARE(clockbox->itemAt(1)->widget(), pet.pic_clocklabel);
    QVERIFY(clockbox->itemAt(3)->spacerItem());
    QCOMPARE(clockbox->stretch(0), 1);
    QCOMPARE(clockbox->stretch(3), 1);
    auto *rows = qobject_cast<QVBoxLayout *>(clockbox->itemAt(2)->layout());
    QVERIFY(rows);
    QCOMPARE(rows->count(), 2);
    const QList<QList<QWidget *>> rowWidgets {
            {pet.hour_edit, pet.hour_print, pet.minute_edit, pet.minute_print},
            {pet.clock_button, pet.cancel_clock_button}};
    for (int r = 0; r < 2; ++r) {
        auto *row = qobject_cast<QHBoxLayout *>(rows->itemAt(r)->layout());
        QVERIFY(row);
        const QList<QWidget *> &widgets = rowWidgets[r];
        // The two extra items are the stretches at either end: 4 + 2 = 6 in the field row, 2 + 2 =
        // 4 in the button row. That is also why widget i sits at item i + 1.
        QCOMPARE(row->count(), widgets.size() + 2);
        QVERIFY(row->itemAt(0)->spacerItem() && row->stretch(0) == 1);
        for (int i = 0; i < widgets.size(); ++i)
            QCOMPARE(row->itemAt(i + 1)->widget(), widgets[i]);
        QVERIFY(row->itemAt(row->count() - 1)->spacerItem());
        QCOMPARE(row->stretch(row->count() - 1), 1);
    }
}

void AlarmPanelTest::hiddenAtStartAndTheWindowFollowsTheBand()
{
    pet_init &pet = m_fixture.pet();
    for (QWidget *widget : panelWidgets())
        QVERIFY(widget->isHidden());
    QCOMPARE(pet.clock_staus, 1);
    QVERIFY(!pet.a_Brisel_clock);
    const QMargins margins = pet.layout()->contentsMargins();
    // The window's size with the band hidden: the 720 by 600 image plus the layout's margins. With
    // margins of 9 on every side it would be 738 by 618.
    const QSize imageOnly(720 + margins.left() + margins.right(),
                          600 + margins.top() + margins.bottom());
    QCOMPARE(pet.size(), imageOnly);

    // Shown, the band takes room above the image; hidden again, the window gives it back.
    pet.clock();
    // The window resizes only when events run, so the height is awaited. The picture alone is
    // fixed at 100 high, and spacing may add more, hence at least 100.
    QTRY_VERIFY(pet.height() >= imageOnly.height() + 100);
    QVERIFY(pet.giflabel->y() >= pet.pic_clocklabel->geometry().bottom());
    QTest::mouseClick(pet.cancel_clock_button, Qt::LeftButton);
    // The size must come back exactly; once it has, the image's position can be compared without
    // waiting.
    QTRY_COMPARE(pet.size(), imageOnly);
    QCOMPARE(pet.giflabel->pos(), QPoint(margins.left(), margins.top()));
}

void AlarmPanelTest::statesAndTransitions_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("state"); // Hidden, Open or Counting
    QTest::addColumn<int>("workers"); // how many were started
    // Speaks of the last worker started only, and is not looked at in rows that start none.
    QTest::addColumn<bool>("latestShut");

    QTest::newRow("open") << QStringList {"open"} << "Open" << 0 << false;
    QTest::newRow("open twice") << QStringList {"open", "open"} << "Open" << 0 << false;
    QTest::newRow("cancel while open only hides")
            << QStringList {"open", "cancel"} << "Hidden" << 0 << false;
    QTest::newRow("start") << QStringList {"open", "start"} << "Counting" << 1 << false;
    QTest::newRow("opening while counting keeps counting")
            << QStringList {"open", "start", "open"} << "Counting" << 1 << false;
    QTest::newRow("a second start while counting is refused")
            << QStringList {"open", "start", "start"} << "Counting" << 1 << false;
    QTest::newRow("cancel while counting")
            << QStringList {"open", "start", "cancel"} << "Hidden" << 1 << true;
    QTest::newRow("cancel after reopening still shuts the worker")
            << QStringList {"open", "start", "open", "cancel"} << "Hidden" << 1 << true;
    QTest::newRow("reopened after a cancel, fields kept")
            << QStringList {"open", "start", "cancel", "open"} << "Open" << 1 << true;
    // Two workers were started and the first was shut by the cancel; latestShut is false because
    // the second is still counting.
    QTest::newRow("started again after a cancel")
            << QStringList {"open", "start", "cancel", "open", "start"} << "Counting" << 2 << false;
}

void AlarmPanelTest::statesAndTransitions()
{
    QFETCH(QStringList, actions);
    QFETCH(QString, state);
    QFETCH(int, workers);
    QFETCH(bool, latestShut);
    pet_init &pet = m_fixture.pet();
    // 11:00 on a clock that stays at 10:30: a worker that counts and never rings.
    pet.hour_edit->setText("11");
    pet.minute_edit->setText("00");
    QList<QPointer<Brisel_clock>> started;
    for (const QString &action : actions) {
        if (action == "open")
            pet.clock();
        else if (action == "cancel")
            QTest::mouseClick(pet.cancel_clock_button, Qt::LeftButton);
        else
            start();
        // Notes a worker each time the pointer changes. A cancel leaves the old worker in place,
        // so open, start, cancel, open, start gives a list of 1 from the first start and 2 only at
        // the last. A deleted worker's QPointer turns null, so a new one at the same address would
        // still count.
        if (pet.a_Brisel_clock && (started.isEmpty() || started.last() != pet.a_Brisel_clock))
            started << pet.a_Brisel_clock;
    }

    const bool counting = state == "Counting";
    QCOMPARE(pet.clock_staus, counting ? 0 : 1);
    QCOMPARE(pet.clock_button->text(), QString(counting ? "计时中" : "开始"));
    QCOMPARE(pet.clock_button->isEnabled(), !counting);
    // The band is visible as a whole both when Open and when Counting; only Hidden hides it.
    for (QWidget *widget : panelWidgets())
        QCOMPARE(widget->isVisible(), state != "Hidden");
    QCOMPARE(pet.hour_edit->text(), QString("11"));
    QCOMPARE(pet.minute_edit->text(), QString("00"));

    QCOMPARE(started.size(), workers);
    // Without a worker there is nothing to follow below, so the row ends before the pointer is
    // used.
    if (workers == 0) {
        QVERIFY(!pet.a_Brisel_clock);
        return;
    }
    Brisel_clock *latest = pet.a_Brisel_clock;
    QCOMPARE(latest, started.last().data());
    QCOMPARE(latest->my_hour, 11);
    QCOMPARE(latest->my_minute, 0);
    // The flag drops to 0 within the cancel click, but the thread ends only when it next looks at
    // it. So the flag is compared at once and the end of the thread is awaited.
    QCOMPARE(latest->flag1.load(), latestShut ? 0 : 1);
    if (latestShut)
        QTRY_VERIFY(latest->isFinished());
    else
        QVERIFY(latest->isRunning());
    // The alarm time never came, so there was no ring, and shutting a worker that has not rung
    // makes no purge call either.
    QCOMPARE(m_sounds->kinds(), QStringList());
}

void AlarmPanelTest::emptyFieldShowsTheWarning_data()
{
    QTest::addColumn<QString>("hour");
    QTest::addColumn<QString>("minute");
    QTest::newRow("hour empty") << ""
                                << "30";
    QTest::newRow("minute empty") << "10"
                                  << "";
    QTest::newRow("both empty") << ""
                                << "";
}

// Typing an empty string sends no keys, so that field keeps the empty text it was built with.
void AlarmPanelTest::emptyFieldShowsTheWarning()
{
    QFETCH(QString, hour);
    QFETCH(QString, minute);
    pet_init &pet = m_fixture.pet();
    pet.clock();
    QTest::keyClicks(pet.hour_edit, hour);
    QTest::keyClicks(pet.minute_edit, minute);
    BoxSeen box;
    closeNextBoxWithYes(&box);
    start();

    QVERIFY(box.seen);
    QCOMPARE(box.title, QString("rua!!!!!!!!!!"));
    QCOMPARE(box.text, QString("要输入时间噢"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.parent, &pet);
    // Still Open, nothing started.
    QCOMPARE(pet.clock_staus, 1);
    QCOMPARE(pet.clock_button->text(), QString("开始"));
    QVERIFY(pet.clock_button->isEnabled());
    QVERIFY(pet.clock_button->isVisible());
    // The refusal must come before a worker is made, not after one has been started and shut.
    QVERIFY(!pet.a_Brisel_clock);
}

void AlarmPanelTest::typedTimes_data()
{
    QTest::addColumn<QString>("typedHour");
    QTest::addColumn<QString>("typedMinute");
    QTest::addColumn<QString>("hourKept"); // what the validator lets stand
    QTest::addColumn<QString>("minuteKept");
    QTest::addColumn<QString>("warning"); // empty when the alarm starts
    // The hour and minute the worker should get. Rows with a warning carry 0 and 0 as fillers,
    // since typedTimes() returns before comparing them.
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");

    const QString outOfRange = "时间要在0:00到23:59之间噢";
    const QString empty = "要输入时间噢";
    QTest::newRow("midnight") << "0"
                              << "0"
                              << "0"
                              << "0" << QString() << 0 << 0;
    QTest::newRow("last minute of the day") << "23"
                                            << "59"
                                            << "23"
                                            << "59" << QString() << 23 << 59;
    // The field keeps the text as typed while the worker gets the numbers: "+7" and "05" become 7
    // and 5.
    QTest::newRow("leading zero and plus sign") << "+7"
                                                << "05"
                                                << "+7"
                                                << "05" << QString() << 7 << 5;
    // 123 has more digits than the top value 23, so the validator rejects the third key and 12
    // stays; in the same way 456 stops at 45.
    QTest::newRow("a third digit is not taken") << "123"
                                                << "456"
                                                << "12"
                                                << "45" << QString() << 12 << 45;
    // The validator lets 24 stand because it has no more digits than 23 and counts as unfinished
    // input. The range check when the start button is pressed has to catch it.
    QTest::newRow("hour 24") << "24"
                             << "0"
                             << "24"
                             << "0" << outOfRange << 0 << 0;
    QTest::newRow("minute 60") << "0"
                               << "60"
                               << "0"
                               << "60" << outOfRange << 0 << 0;
    QTest::newRow("hour 99, minute 99") << "99"
                                        << "99"
                                        << "99"
                                        << "99" << outOfRange << 0 << 0;
    // A lone plus could still become a number, so it stands in the field. It is not empty, so it
    // brings the range warning.
    QTest::newRow("a lone plus as hour") << "+"
                                         << "30"
                                         << "+"
                                         << "30" << outOfRange << 0 << 0;
    QTest::newRow("a lone plus as minute") << "10"
                                           << "+"
                                           << "10"
                                           << "+" << outOfRange << 0 << 0;
    // With a bottom of 0 the validator refuses the minus key itself, so the field stays empty and
    // the other warning appears.
    QTest::newRow("a minus never stands") << "-"
                                          << "30"
                                          << ""
                                          << "30" << empty << 0 << 0;
}

// The times are typed key by key because setText() does not go through the validator.
void AlarmPanelTest::typedTimes()
{
    QFETCH(QString, typedHour);
    QFETCH(QString, typedMinute);
    QFETCH(QString, hourKept);
    QFETCH(QString, minuteKept);
    QFETCH(QString, warning);
    QFETCH(int, hour);
    QFETCH(int, minute);
    pet_init &pet = m_fixture.pet();
    pet.clock();
    QTest::keyClicks(pet.hour_edit, typedHour);
    QTest::keyClicks(pet.minute_edit, typedMinute);
    QCOMPARE(pet.hour_edit->text(), hourKept);
    QCOMPARE(pet.minute_edit->text(), minuteKept);

    BoxSeen box;
    // Set up for valid times too: an unexpected box is then closed and fails the check on
    // box.seen, instead of blocking the test.
    closeNextBoxWithYes(&box);
    start();
    if (!warning.isEmpty()) {
        QVERIFY(box.seen);
        QCOMPARE(box.title, QString("rua!!!!!!!!!!"));
        QCOMPARE(box.text, warning);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
        QCOMPARE(pet.clock_staus, 1);
        QCOMPARE(pet.clock_button->text(), QString("开始"));
        QVERIFY(!pet.a_Brisel_clock);
        return;
    }
    QVERIFY(!box.seen);
    QCOMPARE(pet.clock_staus, 0);
    QVERIFY(pet.a_Brisel_clock);
    QCOMPARE(pet.a_Brisel_clock->my_hour, hour);
    QCOMPARE(pet.a_Brisel_clock->my_minute, minute);
}

// 10:30 is a valid time that would start and ring at once, so if nothing starts, it is the sender
// that was refused and not the fields.
void AlarmPanelTest::onlyTheStartButtonStarts()
{
    pet_init &pet = m_fixture.pet();
    pet.clock();
    pet.hour_edit->setText("10");
    pet.minute_edit->setText("30");
    pet.clock_on(); // no sender
    // Another widget's signal reaching the slot is not the start button either.
    connect(pet.cancel_clock_button, &QPushButton::clicked, &pet, &pet_init::clock_on);
    QTest::mouseClick(pet.cancel_clock_button, Qt::LeftButton);
    QCOMPARE(pet.clock_staus, 1);
    QVERIFY(!pet.a_Brisel_clock);
}

void AlarmPanelTest::ringsThenCancelSilences()
{
    pet_init &pet = m_fixture.pet();
    pet.clock();
    QTest::keyClicks(pet.hour_edit, "10");
    QTest::keyClicks(pet.minute_edit, "30");
    start();
    // The ring comes from the worker's thread at its first poll, some time after start() has
    // returned.
    QTRY_COMPARE(m_sounds->kinds(), QStringList {"ring"});
    // Ringing changes nothing in the panel.
    QCOMPARE(pet.clock_staus, 0);
    QCOMPARE(pet.clock_button->text(), QString("计时中"));
    QVERIFY(!pet.clock_button->isEnabled());
    QVERIFY(pet.a_Brisel_clock->isRunning());

    QTest::mouseClick(pet.cancel_clock_button, Qt::LeftButton);
    // The inner parentheses keep the preprocessor from taking the comma between the two strings as
    // one between macro arguments.
    QTRY_COMPARE(m_sounds->kinds(), (QStringList {"ring", "purge"}));
    QTRY_VERIFY(pet.a_Brisel_clock->isFinished());
    QCOMPARE(pet.clock_button->text(), QString("开始"));
    QVERIFY(pet.clock_button->isEnabled());
    QVERIFY(pet.clock_button->isHidden());
}

// Deleting a QThread that is still running aborts the program, so a worker replaced by a newer one
// must stay alive until its thread has ended, and be deleted after that.
void AlarmPanelTest::replacedWorkerLivesUntilItsThreadEnds()
{
    pet_init &pet = m_fixture.pet();
    pet.clock();
    pet.hour_edit->setText("11");
    pet.minute_edit->setText("00");
    m_clock->holdSleeps(); // the first worker stays in its poll after the cancel
    start();
    QPointer<Brisel_clock> first = pet.a_Brisel_clock;
    // The cancel must find the worker already held in its sleep; otherwise the thread might see
    // the cleared flag first and end, and there would be no running worker to replace.
    QVERIFY(m_clock->waitUntilSleeping()); // it is in its first poll
    QTest::mouseClick(pet.cancel_clock_button, Qt::LeftButton);
    pet.clock();
    start();
    QVERIFY(pet.a_Brisel_clock != first);
    QVERIFY(first);
    QVERIFY(first->isRunning());
    QTest::qWait(50); // any deletion posted for it would run now
    QVERIFY(first);

    m_clock->releaseSleeps();
    // The release frees both workers: the first finds its flag cleared, ends and is deleted, while
    // the second still waits for 11:00 and runs on.
    QTRY_VERIFY(!first);
    QVERIFY(pet.a_Brisel_clock->isRunning());
}

void AlarmPanelTest::manyStartsAndCancelsLeaveNoThreadsBehind()
{
    pet_init &pet = m_fixture.pet();
    pet.hour_edit->setText("11");
    pet.minute_edit->setText("00");
    // Where every thread counts (Windows), the welcome clip's graph must be done first: its
    // threads come and go while it plays.
    QTRY_VERIFY_WITH_TIMEOUT(pet.player->mediaStatus() == QMediaPlayer::EndOfMedia
                                     || pet.player->mediaStatus() == QMediaPlayer::InvalidMedia,
                             15000);
    QTest::qWait(500);
    // Compared with a count taken beforehand, not with zero, because where threads cannot be told
    // apart by name it includes others.
    const int threadsBefore = testplatform::threadsOfClass("Brisel_clock");
    int mostAtOnce = threadsBefore;
    for (int round = 0; round < 100; ++round) {
        pet.clock();
        start();
        // Shows that each round really started an alarm, even though the worker of the round
        // before may not have ended yet.
        QCOMPARE(pet.clock_staus, 0);
        mostAtOnce = qMax(mostAtOnce, testplatform::threadsOfClass("Brisel_clock"));
        QTest::mouseClick(pet.cancel_clock_button, Qt::LeftButton);
    }
    // If the count never rose, the comparison at the end would pass without having measured
    // anything.
    QVERIFY2(mostAtOnce > threadsBefore, "no worker thread was ever counted");
    // Every replaced worker is gone once its thread ended; the window keeps only the latest.
    QTRY_COMPARE(pet.findChildren<Brisel_clock *>().size(), 1);
    QTRY_VERIFY(pet.a_Brisel_clock->isFinished());
    // Generous: under a sanitizer on a loaded machine the threads take their time to go. Only
    // the workers' threads are counted where the system names them: the media pipelines' own
    // threads come and go meanwhile.
    QTRY_VERIFY2_WITH_TIMEOUT(testplatform::threadsOfClass("Brisel_clock") <= threadsBefore,
                              qPrintable(QString("%1 threads, %2 before, %3 at most")
                                                 .arg(testplatform::threadsOfClass("Brisel_clock"))
                                                 .arg(threadsBefore)
                                                 .arg(mostAtOnce)),
                              30000);
}

void AlarmPanelTest::closingTheWindowShutsItsWorkers()
{
    pet_init &pet = m_fixture.pet();
    pet.clock();
    pet.hour_edit->setText("10");
    pet.minute_edit->setText("30");
    start();
    QTRY_COMPARE(m_sounds->kinds(), QStringList {"ring"});
    QPointer<Brisel_clock> worker = pet.a_Brisel_clock;
    m_fixture.destroyPet(); // no cancel: the window's end shuts the worker, which purges
    // Not retried: by the time destroyPet() returns, the window must have waited for the thread,
    // deleted the worker and let the purge be recorded.
    QVERIFY(!worker);
    QCOMPARE(m_sounds->kinds(), (QStringList {"ring", "purge"}));
}

void AlarmPanelTest::endOfTheEventLoopShutsAndWaitsForWorkers()
{
    pet_init &pet = m_fixture.pet();
    pet.clock();
    pet.hour_edit->setText("11");
    pet.minute_edit->setText("00");
    m_clock->holdSleeps();
    start();
    QPointer<Brisel_clock> counting = pet.a_Brisel_clock;
    // The farewell quits without a cancel; the loop's end must not leave the thread running.
    // The worker is held in its poll until well after the loop has ended, so the wait is real.
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // This has to come from another thread, as the main thread is itself waiting for the held
        // worker by then.
        m_clock->releaseSleeps();
    });
    // Queued, so that it runs once exec() has started; a quit() called before the loop runs has no
    // effect.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    const int status = qApp->exec();
    // Joined before the first comparison: a failing QCOMPARE returns from the function, and
    // destroying a std::thread that is still joinable ends the program.
    releaser.join();
    QCOMPARE(status, 0);
    QVERIFY(counting);
    QCOMPARE(counting->flag1.load(), 0);
    // The worker object still exists because the window does, but its thread must be over without
    // any further wait.
    QVERIFY(counting->isFinished());
}

// Supplies the main() that makes the application object the widgets need. The .moc include after
// it is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(AlarmPanelTest)
#include "tst_alarm_panel.moc"
