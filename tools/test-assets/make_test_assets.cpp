// Writes the small test asset tree into the folder named on the command line, and beside it
// test-assets.json, which describes it to the end-to-end tests.
#include "test_asset_tree.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QString error;
    const QString root = QString::fromLocal8Bit(argv[1]);
    if (!testassets::writeTree(root, &error) || !testassets::writeManifest(root, &error)) {
        std::fprintf(stderr, "tavelin-test-assets: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
