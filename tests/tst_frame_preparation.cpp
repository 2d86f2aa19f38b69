// The frame preparation's promises over several movies: all of them never hold more than the
// budget together, in their turns or played before them, the movie kept first taking its room
// from the others, and a movie whose file is written anew between its turns goes on from the new
// file alone.
#include "character/frame_preparation.h"
#include "character/frame_store.h"
#include "character/keep_budget.h"
#include "character/stored_gif_format.h"
#include "gif_writer.h"

#include <QDateTime>
#include <QFile>
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

constexpr int frameCount = 6;

// A movie of a figure whose mark moves, in a colour of its own: each frame after the first
// stores the mark's old and new places.
QVector<assetkit::GifFrame> framesIn(QRgb colour)
{
    QVector<assetkit::GifFrame> frames;
    for (int k = 0; k < frameCount; ++k) {
        QImage image(360, 300, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(QRect(100, 60, 160, 220), QColor(colour));
        for (int y = 0; y < 60; y += 4) {
            for (int x = 0; x < 60; x += 4)
                painter.fillRect(QRect(110 + 15 * k + x, 120 + y, 4, 4),
                                 QColor::fromHsv((x * 7 + y * 13 + k * 40) % 360, 200, 220));
        }
        painter.end();
        frames.push_back({image, 80});
    }
    return frames;
}

QVector<QImage> framesAsQtReadsThem(const QString &path)
{
    QVector<QImage> frames;
    QImageReader reader(path, "gif");
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
        frames << frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return frames;
}

// A frame of an idle loop exported from an editor's timeline: a flat figure over nearly all of the
// 720x600 canvas in a shade of its own, so each frame changes most of the canvas, and a dot that
// goes round it once a loop.
QImage wholeCanvasFrame(int frame, int frames)
{
    QImage image(720, 600, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv(frame * 37 % 360, 200, 220));
    painter.drawEllipse(QRect(10, 10, 700, 580));
    const double angle = 2 * M_PI * frame / frames;
    painter.setBrush(QColor(20, 20, 30));
    painter.drawEllipse(QPointF(360 + 250 * std::cos(angle), 300 + 200 * std::sin(angle)), 12, 12);
    return image;
}

void takeEveryTurn(FramePreparation &preparation)
{
    while (preparation.takeTurn()) { }
}

} // namespace

class FramePreparationTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void budgetHoldsOverSeveralMovies();
    void moviesPlayedBeforeTheirTurnStayWithinTheBudget();
    void movieKeptFirstTakesItsRoomFromTheOthers();
    void longWholeCanvasIdleMovieStaysWithinTheBudget();
    void fileWrittenAnewBetweenTurnsGivesTheNewFrames();
    void movieOverTheBudgetPlaysAsTheFileDoes();
    void turnsBeginWithoutAPaintToo();

private:
    QString writeMovie(const QString &name, QRgb colour);
    std::unique_ptr<QTemporaryDir> dir;
    qint64 oneMovieBytes = 0; // what one of these movies keeps
    qint64 firstFrameBytes = 0; // what its first frame alone takes
};

void FramePreparationTest::init()
{
    dir = std::make_unique<QTemporaryDir>();
    const QString probe = writeMovie("probe.gif", qRgb(90, 90, 90));
    const std::shared_ptr<FrameStore> store = FrameStore::forFile(probe);
    QVERIFY(store->decodeNextFrame());
    firstFrameBytes = store->storedBytes();
    while (store->decodeNextFrame()) { }
    oneMovieBytes = store->storedBytes();
    QVERIFY(oneMovieBytes > 0);
}

QString FramePreparationTest::writeMovie(const QString &name, QRgb colour)
{
    const QString path = dir->filePath(name);
    QString error;
    if (!assetkit::writeGif(path, framesIn(colour), &error))
        qFatal("%s", qPrintable(error));
    return path;
}

// A budget for two whole movies and two first frames, with room to spare, but not for a third
// movie.
qint64 budgetForTwoMovies(qint64 oneMovieBytes, qint64 firstFrameBytes)
{
    return 2 * oneMovieBytes + 2 * firstFrameBytes + (oneMovieBytes - firstFrameBytes) / 2;
}

// The movie kept first, then in turn order the others keep their frames while they fit together
// (every first frame counted, since each is kept); the rest keep their first frame.
void FramePreparationTest::budgetHoldsOverSeveralMovies()
{
    FramePreparation preparation(
            nullptr, oneMovieBytes + budgetForTwoMovies(oneMovieBytes, firstFrameBytes));
    const auto whole = FrameStore::forFile(writeMovie("idle.gif", qRgb(20, 20, 200)));
    QVector<std::shared_ptr<FrameStore>> budgeted;
    for (int k = 0; k < 4; ++k) {
        budgeted << FrameStore::forFile(
                writeMovie(QStringLiteral("reaction%1.gif").arg(k), qRgb(200, 40 * k, 40)));
        preparation.add(budgeted.last(), FramePreparation::Keep::WhileItFits);
    }
    preparation.add(whole, FramePreparation::Keep::First);
    takeEveryTurn(preparation);

    QVERIFY(whole->isComplete() && whole->keepsAllFrames());
    for (int k = 0; k < 4; ++k) {
        QVERIFY(budgeted[k]->isComplete());
        QCOMPARE(budgeted[k]->decodedFrameCount(), frameCount);
        QCOMPARE(budgeted[k]->keepsAllFrames(), k < 2);
    }
    QCOMPARE(preparation.budget().keptBytes(), 3 * oneMovieBytes + 2 * firstFrameBytes);
    QVERIFY(preparation.budget().keptBytes() <= preparation.budget().limit());
}

// Two movies played through hold the budget when the movie kept first has its turn: one of them
// gives up its frames so that it fits (room for two movies and a first frame, not three), and
// still shows every frame.
void FramePreparationTest::movieKeptFirstTakesItsRoomFromTheOthers()
{
    FramePreparation preparation(
            nullptr, 2 * oneMovieBytes + firstFrameBytes + (oneMovieBytes - firstFrameBytes) / 2);
    QVector<std::shared_ptr<FrameStore>> stores;
    std::vector<std::unique_ptr<QMovie>> movies;
    for (int k = 0; k < 2; ++k) {
        const QString path
                = writeMovie(QStringLiteral("reaction%1.gif").arg(k), qRgb(40, 80 * k, 200));
        movies.emplace_back(newStoredGifMovie(path));
        QVERIFY(movies.back()->isValid());
        stores << FrameStore::find(path);
        preparation.keepWithinBudget(stores.last());
        for (int step = 0; step <= frameCount; ++step)
            movies.back()->jumpToNextFrame() || movies.back()->jumpToFrame(0);
        QVERIFY(stores.last()->isComplete() && stores.last()->keepsAllFrames());
    }
    const auto idle = FrameStore::forFile(writeMovie("idle.gif", qRgb(20, 20, 200)));
    preparation.add(idle, FramePreparation::Keep::First);
    takeEveryTurn(preparation);

    QVERIFY(idle->isComplete() && idle->keepsAllFrames());
    QCOMPARE(int(stores[0]->keepsAllFrames()) + int(stores[1]->keepsAllFrames()), 1);
    QVERIFY(preparation.budget().keptBytes() <= preparation.budget().limit());
    for (size_t k = 0; k < movies.size(); ++k) {
        const QVector<QImage> reference = framesAsQtReadsThem(movies[k]->fileName());
        for (int frame = 0; frame < frameCount; ++frame) {
            QVERIFY(movies[k]->jumpToFrame(frame));
            QVERIFY2(movies[k]->currentImage() == reference[frame],
                     qPrintable(QStringLiteral("movie %1, frame %2").arg(k).arg(frame)));
        }
    }
}

// Movies shown before their turn decode as they play, within the same budget: the first to come
// keep their frames, and the budget left for the others is never taken as "no limit".
void FramePreparationTest::moviesPlayedBeforeTheirTurnStayWithinTheBudget()
{
    FramePreparation preparation(nullptr, budgetForTwoMovies(oneMovieBytes, firstFrameBytes));
    QVector<std::shared_ptr<FrameStore>> stores;
    std::vector<std::unique_ptr<QMovie>> movies;
    for (int k = 0; k < 4; ++k) {
        const QString path
                = writeMovie(QStringLiteral("reaction%1.gif").arg(k), qRgb(40, 40 * k, 200));
        movies.emplace_back(newStoredGifMovie(path));
        QVERIFY(movies.back()->isValid());
        stores << FrameStore::find(path);
        preparation.add(stores.last(), FramePreparation::Keep::WhileItFits);
    }
    // The last two play through and round to their first frame before any turn.
    for (int k : {3, 2}) {
        for (int step = 0; step <= frameCount; ++step) // from no frame yet to 0, and round
            movies[size_t(k)]->jumpToNextFrame() || movies[size_t(k)]->jumpToFrame(0);
        QCOMPARE(movies[size_t(k)]->currentFrameNumber(), 0);
        QVERIFY(stores[k]->isComplete());
    }
    takeEveryTurn(preparation);

    QVERIFY(stores[3]->keepsAllFrames());
    QVERIFY(stores[2]->keepsAllFrames());
    QVERIFY(!stores[0]->keepsAllFrames());
    QVERIFY(!stores[1]->keepsAllFrames());
    QVERIFY(preparation.budget().keptBytes() <= preparation.budget().limit());
    // Every movie still shows every frame, kept or read again.
    const QVector<QImage> reference = framesAsQtReadsThem(movies[0]->fileName());
    for (int frame = 0; frame < frameCount; ++frame) {
        QVERIFY(movies[0]->jumpToFrame(frame));
        QVERIFY(movies[0]->currentImage() == reference[frame]);
    }
}

// An idle movie of 60 whole-canvas frames that each change most of the canvas would keep 99 MiB
// whole, four times the program's budget: kept first, it still stays within the budget, and shows
// every frame as Qt's reader gives it, two loops in order. Each frame is asked for again after
// the movie's step, as the window's shape asks for it, and its file is read once a loop all the
// same: not again from its start for each frame asked twice.
void FramePreparationTest::longWholeCanvasIdleMovieStaysWithinTheBudget()
{
    constexpr int idleFrames = 60;
    FramePreparation preparation; // the program's budget
    QVector<assetkit::GifFrame> frames;
    for (int k = 0; k < idleFrames; ++k)
        frames.push_back({wholeCanvasFrame(k, idleFrames), 100});
    const QString path = dir->filePath("idle.gif");
    QString error;
    QVERIFY2(assetkit::writeGif(path, frames, &error), qPrintable(error));
    std::unique_ptr<QMovie> idle(newStoredGifMovie(path));
    QVERIFY(idle->isValid());
    const auto store = FrameStore::find(path);
    const auto greeting = FrameStore::forFile(writeMovie("greeting.gif", qRgb(200, 40, 40)));
    preparation.add(greeting, FramePreparation::Keep::WhileItFits);
    preparation.add(store, FramePreparation::Keep::First);
    takeEveryTurn(preparation);

    QVERIFY(store->isComplete() && !store->keepsAllFrames());
    QVERIFY(greeting->isComplete());
    const QVector<QImage> reference = framesAsQtReadsThem(path);
    QCOMPARE(reference.size(), idleFrames);
    for (int step = 0; step < 2 * idleFrames; ++step) {
        idle->jumpToNextFrame() || idle->jumpToFrame(0);
        const int frame = idle->currentFrameNumber();
        QCOMPARE(frame, step % idleFrames);
        QVERIFY2(idle->currentImage() == reference[frame],
                 qPrintable(QStringLiteral("frame %1, step %2").arg(frame).arg(step)));
        QVERIFY(store->frame(frame) == reference[frame]);
        QVERIFY(preparation.budget().keptBytes() <= preparation.budget().limit());
    }
    QVERIFY2(store->framesReadAgain() <= 2 * idleFrames,
             qPrintable(QStringLiteral("%1 frames read again").arg(store->framesReadAgain())));
}

// After the early pass a movie waits for its turn with only its first frame; its file written
// anew meanwhile, its turn decodes the new file, and its movie shows only the new file's frames.
void FramePreparationTest::fileWrittenAnewBetweenTurnsGivesTheNewFrames()
{
    FramePreparation preparation;
    const QString path = writeMovie("reaction.gif", qRgb(200, 40, 40));
    const QString other = writeMovie("other.gif", qRgb(40, 200, 40));
    std::unique_ptr<QMovie> movie(newStoredGifMovie(path));
    QVERIFY(movie->isValid());
    const std::shared_ptr<FrameStore> store = FrameStore::find(path);
    preparation.add(store, FramePreparation::Keep::WhileItFits);
    preparation.add(FrameStore::forFile(other), FramePreparation::Keep::WhileItFits);
    QVERIFY(preparation.takeTurn()); // the first frames, one a turn
    QVERIFY(preparation.takeTurn());
    QCOMPARE(store->decodedFrameCount(), 1);
    QVERIFY(!store->isComplete());
    QVERIFY(movie->jumpToFrame(0));

    // Written anew with other frames, and later than the first.
    const QString written = writeMovie("written.gif", qRgb(240, 200, 20));
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                             QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(written, path));
    const QVector<QImage> reference = framesAsQtReadsThem(path);
    takeEveryTurn(preparation);

    QVERIFY(store->isComplete());
    QCOMPARE(store->decodedFrameCount(), frameCount);
    // From frame 1 on round to 0, the frame the movie showed before the file was written.
    for (int step = 1; step <= frameCount; ++step) {
        const int frame = step % frameCount;
        QVERIFY(store->frame(frame) == reference[frame]);
        QVERIFY(movie->jumpToFrame(frame));
        QVERIFY2(movie->currentImage() == reference[frame],
                 qPrintable(QStringLiteral("frame %1").arg(frame)));
    }
}

// A movie that goes over the budget in its first play gives up its frames there and plays on as
// the file does, in that play and the next, its frames then read again from the file.
void FramePreparationTest::movieOverTheBudgetPlaysAsTheFileDoes()
{
    FramePreparation preparation(nullptr, firstFrameBytes + (oneMovieBytes - firstFrameBytes) / 3);
    const QString path = writeMovie("reaction.gif", qRgb(200, 40, 40));
    std::unique_ptr<QMovie> movie(newStoredGifMovie(path));
    QVERIFY(movie->isValid());
    const std::shared_ptr<FrameStore> store = FrameStore::find(path);
    preparation.keepWithinBudget(store);
    const QVector<QImage> reference = framesAsQtReadsThem(path);
    for (int step = 0; step < 2 * frameCount; ++step) {
        movie->jumpToNextFrame() || movie->jumpToFrame(0);
        const int frame = movie->currentFrameNumber();
        QVERIFY2(movie->currentImage() == reference[frame],
                 qPrintable(QStringLiteral("frame %1, step %2").arg(frame).arg(step)));
    }
    QVERIFY(store->isComplete());
    QVERIFY(!store->keepsAllFrames());
    QVERIFY(preparation.budget().keptBytes() <= preparation.budget().limit());
}

// Where the widget is never painted (hidden), the turns still begin, and end.
void FramePreparationTest::turnsBeginWithoutAPaintToo()
{
    QWidget hidden;
    FramePreparation preparation;
    const auto store = FrameStore::forFile(writeMovie("greeting.gif", qRgb(200, 40, 40)));
    preparation.add(store, FramePreparation::Keep::WhileItFits);
    preparation.beginAfterFirstPaintOf(&hidden);
    QTRY_VERIFY_WITH_TIMEOUT(preparation.isDone(), 10000);
    QVERIFY(store->isComplete());
}

QTEST_MAIN(FramePreparationTest)
#include "tst_frame_preparation.moc"
