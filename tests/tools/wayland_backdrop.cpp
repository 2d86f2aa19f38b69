// A plain window of the test's own for the Wayland stage: it fills the screen with one colour
// beneath the pet and says on stdout each press that reaches it ("press X Y BUTTON", in its own
// coordinates, which are the screen's as it fills it), so a test sees a click go through her.
//   tavelin-wayland-backdrop '#28a03c'
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cstdio>

class Backdrop : public QWidget
{
public:
    explicit Backdrop(const QColor &colour)
        : colour(colour)
    {
        setWindowFlags(Qt::FramelessWindowHint);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), colour);
        if (!said) {
            said = true;
            std::printf("shown %d %d\n", width(), height());
            std::fflush(stdout);
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        std::printf("press %d %d %d\n", event->x(), event->y(), int(event->button()));
        std::fflush(stdout);
    }

private:
    QColor colour;
    bool said = false;
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Backdrop backdrop(QColor(QString::fromLatin1(argc > 1 ? argv[1] : "#28a03c")));
    backdrop.showFullScreen();
    return app.exec();
}
