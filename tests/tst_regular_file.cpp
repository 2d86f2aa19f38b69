// readRegularFile on the platform's own files: a file is read whole, and a regular file whose
// reads fail gives a failure, never its bytes so far as if the file had ended there.
#include "test_platform.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class RegularFileTest : public QObject
{
    Q_OBJECT

private slots:
    void readsAFileWhole();
    void failedReadIsAFailure();
};

void RegularFileTest::readsAFileWhole()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray written = QByteArray("RIFF and more ").repeated(1000);
    QFile file(folder.filePath("sound.wav"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(written), qint64(written.size()));
    file.close();

    const RegularFileContents contents = readRegularFile(file.fileName(), 1 << 20);
    QVERIFY2(contents.isRead(), qPrintable(contents.failure));
    QCOMPARE(contents.bytes, written);
    QCOMPARE(contents.stamp.size, qint64(written.size()));
}

void RegularFileTest::failedReadIsAFailure()
{
    const QString path = testplatform::unreadableRegularFile();
    if (path.isEmpty())
        QSKIP("no file here whose reads fail");
    QVERIFY2(isRegularFile(path), qPrintable(path));
    const RegularFileContents contents = readRegularFile(path, 1 << 20);
    QVERIFY2(!contents.isRead(), qPrintable(QString("%1 bytes read").arg(contents.bytes.size())));
    QVERIFY(contents.bytes.isEmpty());
    qInfo("%s: %s", qPrintable(path), qPrintable(contents.failure));
}

QTEST_GUILESS_MAIN(RegularFileTest)
#include "tst_regular_file.moc"
