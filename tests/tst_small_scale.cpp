// Her window and menu drawn below her natural size, as on a screen too small for her at 1: at
// 0.75 and 0.91 every widget of both bands, her image and each entry of her menu show in the
// window's own pixels what they show at 1, made smaller, none cut off by its scaled rectangle or
// painted over another. Qt takes its scale factor once per process, so each factor runs in a
// process of its own, this program again.
#include "pet_fixture.h"
#include "scaled_child.h"
#include "window/TavelinMain.h"
#include "window/scale_below_one.h"

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QLabel>
#include <QLineEdit>
#include <QLineF>
#include <QPair>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

const char *const factorVariable = "TAVELIN_SMALL_SCALE_FACTOR";

const QImage &backingPixels(QWidget &window)
{
    return *static_cast<const QImage *>(window.backingStore()->paintDevice());
}

// A window's own pixels, one per device pixel, as its backing store holds them.
QImage windowPixels(QWidget &window)
{
    QImage pixels = backingPixels(window).copy();
    pixels.setDevicePixelRatio(1);
    return pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The widget painted at 1, one pixel per logical pixel, over what the window's clear pixels hold
// (black where its backing store keeps no alpha, as the offscreen platform's).
QImage paintedAtOne(QWidget &widget)
{
    QImage alone(widget.size(), QImage::Format_ARGB32_Premultiplied);
    alone.fill(Qt::transparent);
    const QWidget::RenderFlags background
            = widget.isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags();
    widget.render(&alone, QPoint(), QRegion(), background | QWidget::DrawChildren);
    QImage pixels(widget.size(), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(backingPixels(*widget.window()).hasAlphaChannel() ? Qt::transparent : Qt::black);
    QPainter(&pixels).drawImage(0, 0, alone);
    return pixels;
}

// What a widget shows in the window's pixels and what it shows painted at 1 and scaled down to
// the same device pixels: how far apart the two are, in the mean difference of a colour channel
// (0 to 255), and where their ink lies (its weight against the window's clear colour).
struct Likeness
{
    double meanDifference = 255;
    QPointF shownInk, expectedInk; // the centres of the ink, in device pixels
    double shownWeight = 0, expectedWeight = 0;

    // Text edges come out a little apart between painting small and scaling a larger picture down:
    // up to 31 seen on a 40-pixel button nearly filled by its text, 12 on a menu entry, and small
    // text twice as heavy (under Wine, at 0.75). A widget cut off or painted at its unscaled place
    // differs by 89 and more (a menu entry by 15 and more), or shows no ink, or moves it by pixels.
    bool close(double mostDifference) const
    {
        return meanDifference <= mostDifference && shownWeight > 0.5 * expectedWeight
                && shownWeight < 3 * expectedWeight
                && QLineF(shownInk, expectedInk).length() <= 1.5;
    }
};

// The likeness of `part` of the widget (in its own coordinates).
Likeness likenessToPaintedAtOne(QWidget &window, const QImage &shown, QWidget &widget,
                                const QRect &part, qreal ratio)
{
    Likeness likeness;
    const QRect logical = part.translated(widget.mapTo(&window, QPoint()));
    const QRect device = deviceInterior(logical, ratio) & shown.rect();
    if (device.isEmpty())
        return likeness;
    // The scaled picture, placed as the device rectangle's pixels lie over the logical one.
    const QImage reference = paintedAtOne(widget).copy(part).scaled(
            QSize(int(std::lround(part.width() * ratio)), int(std::lround(part.height() * ratio))),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QPoint origin(int(std::lround(logical.left() * ratio)),
                        int(std::lround(logical.top() * ratio)));
    const QRgb clear = backingPixels(window).hasAlphaChannel() ? 0 : qRgba(0, 0, 0, 255);
    const auto apart = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                + std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
    };
    qint64 sum = 0;
    qint64 count = 0;
    QPointF shownMoment, expectedMoment;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        const int ry = y - origin.y();
        if (ry < 0 || ry >= reference.height())
            continue;
        const auto *a = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(reference.constScanLine(ry));
        for (int x = device.left(); x <= device.right(); ++x) {
            const int rx = x - origin.x();
            if (rx < 0 || rx >= reference.width())
                continue;
            sum += apart(a[x], b[rx]);
            count += 4;
            const int shownInk = apart(a[x], clear);
            const int expectedInk = apart(b[rx], clear);
            likeness.shownWeight += shownInk;
            likeness.expectedWeight += expectedInk;
            shownMoment += QPointF(x, y) * shownInk;
            expectedMoment += QPointF(x, y) * expectedInk;
        }
    }
    if (count)
        likeness.meanDifference = double(sum) / count;
    if (likeness.shownWeight > 0)
        likeness.shownInk = shownMoment / likeness.shownWeight;
    if (likeness.expectedWeight > 0)
        likeness.expectedInk = expectedMoment / likeness.expectedWeight;
    return likeness;
}

// Compares each of `widgets` in `window` with its picture at 1 (a menu entry by entry), printing
// how far each is when `what` names the window; false when one is too far.
bool everyWidgetAsAtOne(QWidget &window, const QList<QWidget *> &widgets, const char *what)
{
    const qreal ratio = window.windowHandle()->devicePixelRatio();
    // All of it repainted, over cleared pixels. A backing store without alpha (the offscreen
    // platform's) is never cleared under a translucent window, so what it held before (memory it
    // found, text painted again and again over itself) would stay; one with alpha is cleared by
    // each repaint.
    auto *pixels = static_cast<QImage *>(window.backingStore()->paintDevice());
    if (!pixels->hasAlphaChannel())
        pixels->fill(Qt::black);
    window.repaint();
    const QImage shown = windowPixels(window);
    bool allClose = true;
    for (QWidget *widget : widgets) {
        // The parts compared, each with what it shows.
        QList<QPair<QRect, QString>> parts;
        auto *menu = qobject_cast<QMenu *>(widget);
        const double mostDifference = menu ? 14 : 45;
        if (menu) {
            for (QAction *entry : menu->actions())
                parts.append({menu->actionGeometry(entry), entry->text()});
        } else {
            parts.append({widget->rect(), widget->property("text").toString()});
        }
        for (const auto &[part, text] : parts) {
            const Likeness likeness = likenessToPaintedAtOne(window, shown, *widget, part, ratio);
            if (what)
                std::printf("%s at %g: %s \"%s\": %s, differs by %.1f, ink %.0f%% of it, %.1f px "
                            "away\n",
                            what, ratio, widget->metaObject()->className(), qPrintable(text),
                            likeness.close(mostDifference) ? "as at 1" : "NOT as at 1",
                            likeness.meanDifference,
                            100 * likeness.shownWeight / std::max(1.0, likeness.expectedWeight),
                            QLineF(likeness.shownInk, likeness.expectedInk).length());
            allClose = allClose && likeness.close(mostDifference);
        }
    }
    return allClose;
}

// One process at one factor: her window with both bands, then her menu.
int checkAtThisFactor()
{
    testsupport::PetFixture fixture;
    if (!fixture.setUp()) {
        std::fprintf(stderr, "no pet: %s\n", qPrintable(fixture.error()));
        return 2;
    }
    pet_init &pet = fixture.pet();
    const double asked = qEnvironmentVariable(factorVariable).toDouble();
    if (std::abs(pet.windowHandle()->devicePixelRatio() - asked) > 1e-6) {
        std::fprintf(stderr, "drawn at %g, not at %g\n", pet.windowHandle()->devicePixelRatio(),
                     asked);
        return 2;
    }
    fixture.chooseTrack("sing");
    pet.clock();
    QList<QWidget *> shownWidgets {pet.giflabel};
    shownWidgets << pet.pic_clocklabel << pet.hour_edit << pet.hour_print << pet.minute_edit
                 << pet.minute_print << pet.clock_button << pet.cancel_clock_button
                 << fixture.barWidgets();
    // Until the bands are laid out and painted (at once where nothing is late); then the figures.
    if (!QTest::qWaitFor([&] { return everyWidgetAsAtOne(pet, shownWidgets, nullptr); }, 10000))
        std::printf("her window is still not as at 1 after 10 s:\n");
    const bool windowClose = everyWidgetAsAtOne(pet, shownWidgets, "window");

    pet.subMenuEvent();
    QMenu *menu = pet.submenu;
    if (!menu || !QTest::qWaitForWindowExposed(menu)) {
        std::fprintf(stderr, "her menu never came on screen\n");
        return 2;
    }
    if (!QTest::qWaitFor([&] { return everyWidgetAsAtOne(*menu, {menu}, nullptr); }, 10000))
        std::printf("her menu is still not as at 1 after 10 s:\n");
    const bool menuClose = everyWidgetAsAtOne(*menu, {menu}, "her menu");
    menu->close();
    fixture.tearDown();
    return windowClose && menuClose ? 0 : 1;
}

} // namespace

class TestSmallScale : public QObject
{
    Q_OBJECT

private slots:
    void drawnAsAtOneMadeSmaller_data();
    void drawnAsAtOneMadeSmaller();
};

void TestSmallScale::drawnAsAtOneMadeSmaller_data()
{
    QTest::addColumn<QString>("factor");
    for (const char *factor : {"0.75", "0.91"})
        QTest::newRow(factor) << QString::fromLatin1(factor);
}

void TestSmallScale::drawnAsAtOneMadeSmaller()
{
    QFETCH(QString, factor);
    QByteArray said;
    QVERIFY2(runSelfAtFactor(factorVariable, factor, 120000, &said), said.constData());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(factorVariable)) {
        QApplication app(argc, argv);
        if (!qEnvironmentVariableIsSet("NOFIX"))
            paintWindowsBelowScaleOne(app); // as her main does
        return checkAtThisFactor();
    }
    QApplication app(argc, argv);
    TestSmallScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_small_scale.moc"
