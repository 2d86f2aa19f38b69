// Writes the demo asset pack (image/ and music/) into the folder named on the command line, then
// prints what it made and its budgets: generation time and total size.
//   tavelin-demo-assets OUTDIR
//   tavelin-demo-assets --preview FOLDER   contact sheets of every movie's frames, as PNGs
#include "pack.h"

#include <QString>

#include <cstdio>
#include <cstring>

namespace {

void printReport(const demoassets::PackReport &report)
{
    int movies = 0, sounds = 0, pictures = 0;
    double soundSeconds = 0;
    for (const demoassets::PackEntry &entry : report.entries) {
        if (entry.kind == "movie") {
            ++movies;
            std::printf("  %-24s %2d frames at %3d ms, %3d colours; a later frame stores %4.1f%% "
                        "of the canvas\n",
                        qPrintable(entry.file), entry.frames, entry.delayMsec, entry.colours,
                        entry.changedShare * 100);
        } else if (entry.kind == "picture") {
            ++pictures;
        } else {
            ++sounds;
            soundSeconds += entry.seconds;
        }
    }
    std::printf("tavelin-demo-assets: %d movies, %d pictures, %d sounds (%.0f s of sound)\n",
                movies, pictures, sounds, soundSeconds);
    std::printf("  generation time: %.2f s on %d threads (budget 15 s)\n", report.seconds,
                report.threads);
    std::printf("  total size:      %.2f MB (budget 15 MB)\n", report.bytes / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    const bool preview = argc == 3 && std::strcmp(argv[1], "--preview") == 0;
    if (argc != 2 && !preview) {
        std::fprintf(stderr, "usage: %s OUTDIR\n       %s --preview FOLDER\n", argv[0], argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
    QString error;
    if (preview) {
        if (!demoassets::writePreviews(folder, &error)) {
            std::fprintf(stderr, "tavelin-demo-assets: %s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    demoassets::PackReport report;
    if (!demoassets::writePack(folder, &report, &error)) {
        std::fprintf(stderr, "tavelin-demo-assets: %s\n", qPrintable(error));
        return 1;
    }
    printReport(report);
    return 0;
}
