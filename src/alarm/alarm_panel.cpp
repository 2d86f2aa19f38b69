/*
 * Builds the band where the user sets an alarm and runs the worker thread that counts towards it.
 * The start button leads through clock_on, which checks the two fields, to startAlarmWorker; the
 * cancel button leads to clock_off, which stops the worker and hides the band. Both slots share
 * clock_staus, where 1 means ready to start and 0 means counting. Workers are children of the
 * window, which is how stopAlarmWorkers finds them at quit.
 */
#include "window/TavelinMain.h"

#include "alarm/clock.h"
#include "platform/asset_picture.h"
#include "window/style.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

const char warningTitle[] = "rua!!!!!!!!!!";

// A field's text as a whole number within [lowest, highest], or -1.
int fieldValue(const QString &text, int lowest, int highest)
{
    // -1 can stand for failure because both ranges start at 0. For hours, "07" gives 7, while "24"
    // is out of range and "+" does not parse, so both give -1.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok && value >= lowest && value <= highest ? value : -1;
}

} // namespace

void pet_init::createAlarmButtons()
{
    clock_button = new QPushButton(QStringLiteral("开始"), this);
    clock_button->setFixedWidth(150);
    clock_button->setStyleSheet(QString::fromLatin1(buttonStyleSheet));
    connect(clock_button, &QPushButton::clicked, this, &pet_init::clock_on);

    cancel_clock_button = new QPushButton(QStringLiteral("取消"), this);
    cancel_clock_button->setFixedWidth(150);
    cancel_clock_button->setStyleSheet(QString::fromLatin1(buttonStyleSheet));
    connect(cancel_clock_button, &QPushButton::clicked, this, &pet_init::clock_off);

    // The farewell quits without a cancel; a worker still counting must not outlive the loop.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &pet_init::stopAlarmWorkers);
}

void pet_init::createAlarmPanelWidgets()
{
    pic_clock = readAssetPicture(QStringLiteral("image/tavelinclock.png"));
    pic_clocklabel = new QLabel(this);
    pic_clocklabel->setPixmap(pic_clock);
    pic_clocklabel->setFixedHeight(100);
    pic_clocklabel->setFixedWidth(150);
    pic_clocklabel->setScaledContents(true);

    // The ranges the clock shows, so an alarm that could never ring is not typed in whole.
    hourValidator = new QIntValidator(0, 23, this);
    minuteValidator = new QIntValidator(0, 59, this);
    hour_edit = new QLineEdit(this);
    hour_edit->setFixedWidth(75);
    hour_edit->setValidator(hourValidator);
    minute_edit = new QLineEdit(this);
    minute_edit->setFixedWidth(75);
    minute_edit->setValidator(minuteValidator);

    hour_print = new QLabel(QStringLiteral("时"), this);
    hour_print->setStyleSheet(QStringLiteral("color:lightblue"));
    minute_print = new QLabel(QStringLiteral("分"), this);
    minute_print->setStyleSheet(QStringLiteral("color:lightblue"));
}

// Needs the widgets from createAlarmButtons and createAlarmPanelWidgets to exist already. The
// stretches at both ends keep the picture and the column beside it centred, and the band stays
// hidden until clock() shows it.
void pet_init::fillAlarmBand(QHBoxLayout *clockbox)
{
    auto *clockinnerbox2 = new QHBoxLayout;
    clockinnerbox2->addStretch(1);
    clockinnerbox2->addWidget(hour_edit);
    clockinnerbox2->addWidget(hour_print);
    clockinnerbox2->addWidget(minute_edit);
    clockinnerbox2->addWidget(minute_print);
    clockinnerbox2->addStretch(1);

    auto *clockinnerbox3 = new QHBoxLayout;
    clockinnerbox3->addStretch(1);
    clockinnerbox3->addWidget(clock_button);
    clockinnerbox3->addWidget(cancel_clock_button);
    clockinnerbox3->addStretch(1);

    auto *clockinnerbox1 = new QVBoxLayout;
    clockinnerbox1->addLayout(clockinnerbox2);
    clockinnerbox1->addLayout(clockinnerbox3);

    clockbox->addStretch(1);
    clockbox->addWidget(pic_clocklabel);
    clockbox->addLayout(clockinnerbox1);
    clockbox->addStretch(1);
    setAlarmPanelVisible(false);
}

void pet_init::setAlarmPanelVisible(bool visible)
{
    setBandVisible({pic_clocklabel, hour_edit, hour_print, minute_edit, minute_print, clock_button,
                    cancel_clock_button},
                   visible);
}

void pet_init::clock()
{
    setAlarmPanelVisible(true);
}

void pet_init::clock_on()
{
    // sender() is null on a plain call, so only a signal from the start button gets past this.
    if (sender() != clock_button || clock_staus != 1)
        return;
    const QString hourText = hour_edit->text();
    const QString minuteText = minute_edit->text();
    // An empty field would also give -1 below; catching it first gives it its own message. Either
    // warning leaves clock_staus at 1, so the user can correct the fields and click again.
    if (hourText.isEmpty() || minuteText.isEmpty()) {
        QMessageBox::warning(this, QString::fromLatin1(warningTitle),
                             QStringLiteral("要输入时间噢"), QMessageBox::Yes);
        return;
    }
    // The validators let "24", "60" or a lone "+" stand while typing; none of them can ring.
    const int hour = fieldValue(hourText, 0, 23);
    const int minute = fieldValue(minuteText, 0, 59);
    if (hour < 0 || minute < 0) {
        QMessageBox::warning(this, QString::fromLatin1(warningTitle),
                             QStringLiteral("时间要在0:00到23:59之间噢"), QMessageBox::Yes);
        return;
    }
    startAlarmWorker(hour, minute);
    // Set once the worker exists, since clock_off uses a_Brisel_clock without a null check when
    // this is 0.
    clock_staus = 0;
    clock_button->setText(QStringLiteral("计时中"));
    clock_button->setEnabled(false);
}

void pet_init::startAlarmWorker(int hour, int minute)
{
    if (a_Brisel_clock) {
        // A cancelled worker may still be in its last poll: it goes once its thread has ended.
        Brisel_clock *replaced = a_Brisel_clock;
        // Connected before isFinished() is asked, so a thread ending between the two is still
        // caught. A second deleteLater() does no harm.
        connect(replaced, &QThread::finished, replaced, &QObject::deleteLater);
        if (replaced->isFinished())
            replaced->deleteLater();
    }
    a_Brisel_clock = new Brisel_clock(hour, minute, this);
    a_Brisel_clock->start();
}

void pet_init::clock_off()
{
    // With no alarm counting, cancelling just hides the band. A stopped worker stays in
    // a_Brisel_clock until the next start replaces it.
    if (clock_staus == 0) {
        a_Brisel_clock->shut();
        clock_button->setEnabled(true);
        clock_button->setText(QStringLiteral("开始"));
        clock_staus = 1;
    }
    setAlarmPanelVisible(false);
}

void pet_init::stopAlarmWorkers()
{
    // Searches the children because a_Brisel_clock holds only the newest worker, and a replaced
    // one may still be running.
    const QList<Brisel_clock *> workers
            = findChildren<Brisel_clock *>(QString(), Qt::FindDirectChildrenOnly);
    // All are told to stop before the first wait, so their last polls run out together rather than
    // one after another.
    for (Brisel_clock *worker : workers)
        worker->shut();
    for (Brisel_clock *worker : workers)
        worker->wait();
}
