// How long the start-up scan of one clip folder takes for 10,000 and 100,000 files, against a
// floor that only lists the folder.
#include "bench_report.h"
#include "media/clip_folder_scan.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Creates empty files under a path relative to the working directory. Of 10,000 files, 1,000 end
// in .png, 1,000 in .MP3 and 8,000 in .mp3.
void fillFolder(const QString &folder, int files)
{
    QDir().mkpath(folder);
    for (int i = 0; i < files; ++i) {
        // Mostly clips, some pictures and upper-case extensions, as a real folder might hold.
        const char *extension = i % 10 == 0 ? ".png" : (i % 10 == 1 ? ".MP3" : ".mp3");
        QFile file(QStringLiteral("%1/track %2%3").arg(folder).arg(i).arg(extension));
        // Opening for writing is what creates the file; the destructor closes it each pass, so
        // handles do not pile up.
        file.open(QIODevice::WriteOnly);
    }
}

double listOnlyMsec(const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int count = 0;
    while (entries.hasNext()) {
        entries.next();
        ++count;
    }
    Q_UNUSED(count);
    return clock.nsecsElapsed() / 1e6;
}

double scanMsec(const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    // Held in a local until the return value is computed, so freeing the result is not timed.
    const ClipFolderScan scan = scanClipFolder(folder);
    Q_UNUSED(scan);
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int files : {10000, 100000}) {
        QTemporaryDir root;
        // The relative folder below resolves inside this temporary root, so it must be current
        // before the filling.
        QDir::setCurrent(root.path());
        fillFolder("music/sing", files);
        std::vector<double> scans, floors;
        // Listing and scan alternate, so both meet similar cache conditions; with seven runs the
        // median is the fourth sorted value, which drops a slow first run.
        for (int run = 0; run < 7; ++run) {
            floors.push_back(listOnlyMsec("music/sing"));
            scans.push_back(scanMsec("music/sing"));
        }
        const QByteArray name
                = QByteArray("catalogue_scan_") + QByteArray::number(files) + "_files";
        reportFigure(name.constData(), median(scans), "ms", median(floors));
    }
    return 0;
}
