// Bad assets never bring her down: each asset in turn broken in every way a user's folder may
// break it, names no file system forbids, clips that vanish and folders that are links. Each time
// the window is built, every feature is driven, and the rest goes on working.
#include "character/hot_spot_table.h"
#include "character/movie_table.h"
#include "media/clip_categories.h"
#include "pet_fixture.h"
#include "test_platform.h"
#include "platform/asset_paths.h"
#include "platform/play_sound.h"
#include "test_asset_tree.h"
#include "window/TavelinMain.h"

#include <QAction>
#include <QDataStream>
#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QMovie>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Truncating keeps a shorter replacement from leaving the old tail behind, and a short write
// counts as failure. Empty bytes still succeed, since writing nothing returns 0 and the size is 0,
// which the zero-length kind relies on.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(bytes) == bytes.size();
}

// A GIF whose header claims a 16000x16000 canvas, holding one 1x1 frame: Qt's reader accepts it
// (it refuses 65535x65535 itself) and would decode it into 1 GB.
QByteArray hugeCanvasGif()
{
    QByteArray gif("GIF89a");
    gif += QByteArray::fromHex("803e803e800000");
    gif += QByteArray::fromHex("000000ffffff");
    gif += QByteArray::fromHex("2c000000000100010000");
    gif += QByteArray::fromHex("0202440100");
    gif += ';';
    return gif;
}

// A PNG whose header claims a 16000x16000 canvas (1 GB of pixels once decoded), with one row of
// data: Qt's reader accepts the header.
QByteArray hugeCanvasPng()
{
    const auto crc32 = [](const QByteArray &bytes) {
        quint32 crc = 0xffffffff;
        for (char byte : bytes) {
            crc ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
        }
        return ~crc;
    };
    const auto chunk = [&](const char *type, const QByteArray &body) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << quint32(body.size());
        const QByteArray typed = QByteArray(type) + body;
        out.writeRawData(typed.constData(), typed.size());
        out << crc32(typed);
        return bytes;
    };
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out << quint32(16000) << quint32(16000) << quint8(8) << quint8(6) << quint8(0) << quint8(0)
        << quint8(0);
    const QByteArray row(1 + 16000 * 4, '\0');
    return QByteArray("\x89PNG\r\n\x1a\n") + chunk("IHDR", header)
            + chunk("IDAT", qCompress(row).mid(4)) + chunk("IEND", QByteArray());
}

QByteArray damaged(const QString &kind, const QByteArray &original, const QByteArray &otherFormat)
{
    if (kind == "zero-length")
        return {};
    if (kind == "truncated")
        return original.left(qMax(12, original.size() / 3));
    if (kind == "random bytes") {
        QRandomGenerator generator(20261218);
        QByteArray noise(original.size(), Qt::Uninitialized);
        for (char &byte : noise)
            byte = char(generator.bounded(256));
        return noise;
    }
    if (kind == "wrong format")
        return otherFormat;
    if (kind == "huge picture")
        return hugeCanvasPng();
    return hugeCanvasGif();
}

// CTest runs the suite twice (tests/CMakeLists.txt): TAVELIN_HOSTILE_ROWS=movies runs the broken
// movies' rows alone, =other everything else; unset, the suite runs whole.
bool rowsInThisRun(bool movieRows)
{
    const QByteArray rows = qgetenv("TAVELIN_HOSTILE_ROWS");
    return rows.isEmpty() || rows == (movieRows ? "movies" : "other");
}

} // namespace

// Each case works on its own copy of the pristine tree: init() sets it up, the case alters files,
// and only then does makePet() build the window, because the damage has to be there at start-up.
// The vanishing-clips case turns this round and removes files after the window has read its
// catalogue. Asset paths in the cases are relative.
class HostileAssetsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void damagedFileChangesNothingElse_data();
    void damagedFileChangesNothingElse();
    void oddNamesAreListedShownAndPlayed_data();
    void oddNamesAreListedShownAndPlayed();
    void nameThatIsNotUtf8KeepsHerRunning();
    void clipsThatVanishAfterStartUpStaySilent();
    void categoryFolderMayBeALink();

    void init();
    void cleanup();

private:
    // Builds the window over the case's tree as the case left it.
    void makePet();
    // Everything a user can reach, driven once: the reactions with their follow-ups, a track of
    // each category with every bar button, the alarm panel, and where asked the alarm's sound
    // (slow to set up, so only where its file is the one at stake).
    void driveEveryFeature(bool ringTheAlarm = false);

    std::unique_ptr<testsupport::AssetDir> m_pristine; // copied for every case
    testsupport::PetFixture m_fixture;
};

void HostileAssetsTest::initTestCase()
{
    m_pristine = std::make_unique<testsupport::AssetDir>();
    QVERIFY2(m_pristine->isValid(), qPrintable(m_pristine->error()));
}

void HostileAssetsTest::init()
{
    if (QByteArray(QTest::currentTestFunction()) != "damagedFileChangesNothingElse"
        && !rowsInThisRun(false))
        QSKIP("run with the other rows");
    QVERIFY2(m_fixture.setUpAssets(m_pristine->path()), qPrintable(m_fixture.error()));
}

void HostileAssetsTest::cleanup()
{
    m_fixture.tearDown();
}

void HostileAssetsTest::makePet()
{
    QVERIFY2(m_fixture.setUpPet(testsupport::PetFixture::Wait::No), qPrintable(m_fixture.error()));
}

// Calls the window's slots and clicks its buttons directly, so no pointer events or timer waits
// are needed. The checks concern what the window shows, not whether a sound was decoded, so they
// hold for damaged clips too. A failed check returns from this function only; a caller with more
// to do has to ask whether the test has failed.
void HostileAssetsTest::driveEveryFeature(bool ringTheAlarm)
{
    pet_init &pet = m_fixture.pet();
    pet.finishgif();
    // Rows with a negative state are passed over, as there is no AnimeFlag value to expect from
    // them. Calling finishgif() by hand ends a reaction without sitting out its interval of 2
    // seconds or more.
    for (const HotSpotRow &spot : hotSpotTable) {
        if (spot.state < 0)
            continue;
        (pet.*spot.button)->click();
        QCOMPARE(pet.AnimeFlag, spot.state);
        pet.finishgif();
        pet.finishgif();
    }
    // Must come before the loop, which triggers the menu's actions through each category's entries
    // list.
    pet.subMenuEvent();
    QVERIFY(pet.submenu);
    for (const ClipCategoryRow &category : clipCategories) {
        if (category.kind != ClipKind::Track)
            continue;
        const QList<QAction *> &entries = pet.*category.entries;
        // Holds for damaged clips as well: the damage changes a file's contents and leaves its
        // name in the folder.
        QVERIFY(!entries.isEmpty());
        entries.first()->trigger();
        QVERIFY(pet.music_name_label->isVisible());
        // "start" comes twice so that playing is resumed once from a pause and once from a stop.
        for (const char *button : {"pause", "start", "stop", "start"})
            m_fixture.barButton(button)->click();
        pet.testtt();
    }
    pet.music_exit_button->click();
    QVERIFY(!pet.music_name_label->isVisible());
    pet.submenu->hide();
    pet.clock();
    QVERIFY(pet.clock_button->isVisible());
    pet.clock_off();
    QVERIFY(!pet.clock_button->isVisible());
    if (ringTheAlarm) {
        // The call is asynchronous, so the wait gives the sound time to meet its file before the
        // purge.
        sound::PlaySound("music/wendro.wav", sound::SND_ASYNC);
        QTest::qWait(100);
        sound::PlaySound(nullptr, sound::SND_PURGE);
    }
    QTest::qWait(20); // let the media backend meet the damaged files
    // The label must keep its size whatever a movie's header claims, the 65535x65535 canvas
    // included.
    QCOMPARE(pet.giflabel->size(), QSize(720, 600));
}

void HostileAssetsTest::damagedFileChangesNothingElse_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    QStringList files = testassets::moviePaths();
    files << "image/play.png"
          << "image/pause.png"
          << "image/stop.png"
          << "image/tavelinclock.png"
          << "music/welcome.mp3"
          << "music/byebee.mp3"
          << "music/wendro.wav";
    for (const QString &category : testassets::categories())
        files << "music/" + category + "/" + testassets::clipNames(category).first();
    // What is no regular file in a picture's or a sound's place: opened, a FIFO would block and
    // /dev/zero never ends.
    const QStringList notFiles {"image/play.png",
                                "image/pause.png",
                                "image/stop.png",
                                "image/tavelinclock.png",
                                "music/welcome.mp3",
                                "music/byebee.mp3",
                                "music/wendro.wav",
                                "music/laugh/" + testassets::clipNames("laugh").first(),
                                "music/sing/" + testassets::clipNames("sing").first()};
    for (const QString &file : files) {
        if (!rowsInThisRun(file.endsWith(".gif")))
            continue;
        QStringList kinds {"zero-length", "truncated", "random bytes", "wrong format"};
        if (file.endsWith(".gif"))
            kinds << "huge canvas";
        if (file.endsWith(".png"))
            kinds << "huge picture";
        if (notFiles.contains(file))
            kinds << "FIFO"
                  << "link to /dev/zero";
        for (const QString &kind : kinds)
            QTest::addRow("%s %s", qPrintable(file), qPrintable(kind)) << file << kind;
    }
}

void HostileAssetsTest::damagedFileChangesNothingElse()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    const bool isPicture = file.startsWith("image/");
    if (kind == "FIFO" || kind == "link to /dev/zero") {
        if (!testplatform::fileLinksAreFollowed())
            QSKIP("no FIFOs or devices among Windows files");
        QVERIFY(QFile::remove(file));
        QVERIFY(kind == "FIFO" ? testplatform::makeFifo(file) : QFile::link("/dev/zero", file));
    } else {
        const QByteArray otherFormat = readAll(isPicture ? "music/welcome.mp3" : "image/play.png");
        QVERIFY(writeAll(file, damaged(kind, readAll(file), otherFormat)));
    }

    makePet();
    driveEveryFeature(file.endsWith(".wav"));
    if (QTest::currentTestFailed())
        return;

    // A broken picture shows nothing, as a missing one.
    const pet_init &pet = m_fixture.pet();
    const std::pair<const char *, bool> pictures[]
            = {{"image/play.png", pet.music_start_button->icon().isNull()},
               {"image/pause.png", pet.music_puase_button->icon().isNull()},
               {"image/stop.png", pet.music_stop_button->icon().isNull()},
               {"image/tavelinclock.png", pet.pic_clock.isNull()}};
    for (const auto &[picture, blank] : pictures)
        QVERIFY2(blank == (picture == file), picture);

    // Every movie but a damaged one still plays.
    for (const MovieRow &row : movieTable) {
        const QMovie *movie = m_fixture.pet().*row.movie;
        if (movie->fileName() != assetFilePath(file))
            QVERIFY2(movie->isValid(), qPrintable(movie->fileName()));
    }
}

void HostileAssetsTest::oddNamesAreListedShownAndPlayed_data()
{
    QTest::addColumn<QString>("stem");
    // The double space and the trailing one would be lost to any trimming or simplifying, and the
    // exact comparisons would then fail.
    QTest::newRow("spaces") << "a song  with spaces ";
    QTest::newRow("quotes") << "she said \"hi\" it's";
    QTest::newRow("ampersand") << "Tom & Jerry && co";
    // In a URL parsed from raw text, "#" would start a fragment and "%20" would turn into a space,
    // so the clip would not be found.
    QTest::newRow("hash and percent") << "#1 hit 100% %20 %";
    QTest::newRow("newline") << "two\nlines";
    QTest::newRow("Chinese") << "茉莉花 (小调)";
    // 251 letters and the four of ".mp3" make 255 bytes, the usual limit for one file name on
    // Linux.
    QTest::newRow("255 bytes") << QString(251, QLatin1Char('n'));
    QTest::newRow("markup") << "<b>bold &amp; <i>";
}

void HostileAssetsTest::oddNamesAreListedShownAndPlayed()
{
    QFETCH(QString, stem);
    // Skips the row where the platform cannot hold such a name. Control characters are printed as
    // hex in the message, a newline as \x0a.
    for (QChar c : testplatform::refusedFileNameCharacters()) {
        if (stem.contains(c))
            QSKIP(qPrintable(QString("the file system refuses '%1' in a file name")
                                     .arg(c.unicode() < 32 ? QString("\\x%1").arg(c.unicode(), 2,
                                                                                  16, QChar('0'))
                                                           : QString(c))));
    }
    const QString path = "music/sing/" + stem + ".mp3";
    QVERIFY2(QFile::copy("music/sing/sing1.mp3", path), qPrintable(path));
    // The program writes the path in the platform's form ("music\\sing\\..." on Windows).
    const QString clip = clipPath(categoryFolder("sing"), stem + ".mp3");

    makePet();
    pet_init &pet = m_fixture.pet();
    // SingFileName, SingFilePath and the menu's sings are parallel lists, so the one index found
    // here serves for all three.
    const int index = pet.SingFileName.indexOf(stem);
    QVERIFY(index >= 0);
    QCOMPARE(pet.SingFilePath.at(index), clip);

    pet.subMenuEvent();
    QAction *entry = pet.sings.at(index);
    // Menu text doubles each ampersand, because a single one marks a shortcut key. "Tom & Jerry &&
    // co" is held as "Tom && Jerry &&&& co", and replacing each pair with one gives the stem back.
    QCOMPARE(entry->text().replace("&&", "&"), stem);
    entry->trigger();
    QCOMPARE(pet.music_name_label->text(), stem);
    // With automatic format detection the label could render the "markup" stem as rich text
    // instead of showing its tags.
    QCOMPARE(pet.music_name_label->textFormat(), Qt::PlainText);
    QCOMPARE(pet.music_player->media().request().url(), assetUrl(clip));
    QTRY_COMPARE(pet.music_player->mediaStatus(), QMediaPlayer::BufferedMedia);
    QCOMPARE(pet.music_player->error(), QMediaPlayer::NoError);
    pet.music_exit_button->click();
}

void HostileAssetsTest::nameThatIsNotUtf8KeepsHerRunning()
{
    if (!testplatform::fileNamesAreBytes())
        QSKIP("Windows file names are UTF-16: the bytes of a name given to open() are read in the "
              "ANSI code page, so every such name is valid text");
    const QByteArray rawName = QByteArray("music/sing/bad\xff\xfe name.mp3");
    const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    // QTemporaryDir cannot remove a name that is no text, and would leave the case's folder.
    const auto removeRawName = qScopeGuard([&rawName] { ::unlink(rawName.constData()); });
    const QByteArray mp3 = readAll("music/sing/sing1.mp3");
    QCOMPARE(::write(fd, mp3.constData(), size_t(mp3.size())), ssize_t(mp3.size()));
    ::close(fd);

    // A name that cannot be shown as text cannot be offered or played either: it is passed over.
    makePet();
    pet_init &pet = m_fixture.pet();
    QCOMPARE(pet.SingFileNum, 2);
    driveEveryFeature();
}

void HostileAssetsTest::clipsThatVanishAfterStartUpStaySilent()
{
    makePet();
    pet_init &pet = m_fixture.pet();
    for (const QString &category : {QStringLiteral("laugh"), QStringLiteral("sing")}) {
        for (const QString &clip : testassets::clipNames(category))
            QVERIFY(QFile::remove("music/" + category + "/" + clip));
    }
    pet.laugh_button->click();
    QCOMPARE(pet.AnimeFlag, 5);
    pet.subMenuEvent();
    QCOMPARE(pet.sings.size(), 2); // the catalogue is not rescanned
    pet.sings.first()->trigger();
    // The poll finds it cannot play and stops it, once, shown so.
    QTRY_VERIFY_WITH_TIMEOUT(
            pet.music_start_button->isEnabled() && !pet.music_puase_button->isEnabled(), 5000);
    QCOMPARE(pet.music_player->state(), QMediaPlayer::StoppedState);
    driveEveryFeature();
}

void HostileAssetsTest::categoryFolderMayBeALink()
{
    // Declared before the guard below, so it is destroyed after it, even when a failed check or a
    // skip returns early.
    QTemporaryDir elsewhere;
    // The window goes before the folder its clips are in, however the case ends.
    const auto windowFirst = qScopeGuard([this] { m_fixture.destroyPet(); });
    if (!testplatform::fileLinksAreFollowed())
        QSKIP("QFile::link makes a .lnk shortcut on Windows: a file that the file system does not "
              "follow, so it can never stand for a folder");
    const QString target = elsewhere.filePath("niko clips");
    QVERIFY(QDir().rename("music/niko", target));
    QVERIFY(QFile::link(target, "music/niko"));

    makePet();
    pet_init &pet = m_fixture.pet();
    QCOMPARE(pet.nikoFileNum, 2);
    pet.head_button->click();
    // The URL must keep the path through the link and not the resolved folder it points to.
    QCOMPARE(pet.player->media().request().url().toLocalFile().startsWith(
                     assetFilePath("music/niko/")),
             true);
    QTRY_COMPARE(pet.player->state(), QMediaPlayer::PlayingState);
}

QTEST_MAIN(HostileAssetsTest)
#include "tst_hostile_assets.moc"
