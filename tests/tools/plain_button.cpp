// A plain Qt program that does nothing but measure an empty QPushButton: its natural width and the
// pixel size of its font, as "WIDTH PIXELS" on one line. tst_plain_text compares her own with them.
#include <QApplication>
#include <QFontInfo>
#include <QPushButton>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QPushButton button;
    std::printf("%d %d\n", button.sizeHint().width(), QFontInfo(button.font()).pixelSize());
    return 0;
}
