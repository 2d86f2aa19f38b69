// Her text on the X server is measured as a plain Qt program's on the same screen: the welcome hot
// spot, an empty push button, is as wide as an empty QPushButton of a program that does nothing
// else. She starts as the program does: her scale is chosen before her application exists.
#include "pet_fixture.h"
#include "platform/screen_scale.h"
#include "window/TavelinMain.h"

#include <QApplication>
#include <QFontInfo>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

class PlainTextTest : public QObject
{
    Q_OBJECT

private slots:
    void welcomeSpotHasAPlainButtonsWidth();
};

void PlainTextTest::welcomeSpotHasAPlainButtonsWidth()
{
    QProcess plain;
    plain.start(QStringLiteral(TAVELIN_PLAIN_BUTTON), QStringList());
    QVERIFY2(plain.waitForFinished(60000), qPrintable(plain.errorString()));
    QCOMPARE(plain.exitCode(), 0);
    const QList<QByteArray> measured = plain.readAllStandardOutput().trimmed().split(' ');
    QCOMPARE(measured.size(), 2);
    const int plainWidth = measured.at(0).toInt();
    const int plainPixels = measured.at(1).toInt();
    QVERIFY(plainWidth > 0 && plainPixels > 0);

    testsupport::PetFixture fixture;
    QVERIFY2(fixture.setUp(), qPrintable(fixture.error()));
    const QPushButton *welcome = fixture.pet().welcome;
    qInfo("the welcome spot: %d px wide, text of %d px; a plain QPushButton: %d px, text of %d px",
          welcome->width(), QFontInfo(welcome->font()).pixelSize(), plainWidth, plainPixels);
    QCOMPARE(QFontInfo(welcome->font()).pixelSize(), plainPixels);
    QCOMPARE(welcome->width(), plainWidth);
    fixture.tearDown();
}

int main(int argc, char **argv)
{
    chooseScaleFactor(pet_init::largestSize); // as her main does, before the application
    QApplication app(argc, argv);
    PlainTextTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_plain_text.moc"
