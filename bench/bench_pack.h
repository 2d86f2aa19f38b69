#pragma once

#include "asset_dir.h"

#include <QDir>

#include <memory>

// The assets a benchmark runs on: the folder TAVELIN_BENCH_PACK names, made the working
// directory, or the test asset tree where it is not set.
class BenchPack
{
public:
    // False where the named folder cannot be entered.
    bool enter()
    {
        const QString pack = qEnvironmentVariable("TAVELIN_BENCH_PACK");
        if (!pack.isEmpty())
            return QDir::setCurrent(pack);
        testTree = std::make_unique<testsupport::AssetDir>();
        return true;
    }

private:
    std::unique_ptr<testsupport::AssetDir> testTree;
};
