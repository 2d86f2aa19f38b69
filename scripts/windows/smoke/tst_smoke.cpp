// A QtTest suite as the project's suites are built, to show that ctest sees QtTest's report and
// exit status through Wine: PNG and JPEG written and read back in memory.
#include <QBuffer>
#include <QImage>
#include <QtTest>

class SmokeTest : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << QByteArray("png");
        QTest::newRow("jpg") << QByteArray("jpg");
    }
    void roundTrip()
    {
        QFETCH(QByteArray, format);
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(image.save(&buffer, format.constData()));
        QImage back;
        QVERIFY(back.loadFromData(bytes, format.constData()));
        QCOMPARE(back.size(), image.size());
    }
};

QTEST_MAIN(SmokeTest)
#include "tst_smoke.moc"
