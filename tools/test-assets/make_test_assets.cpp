// Writes the small test asset tree into the folder named on the command line.
#include "test_asset_tree.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QString error;
    if (!testassets::writeTree(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "tavelin-test-assets: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
