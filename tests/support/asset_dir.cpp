/*
 * Fills a temporary folder, freshly written or copied, and makes it the process's working
 * directory; a failure shows only through isValid() and error().
 */
#include "asset_dir.h"

#include "test_asset_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

AssetDir::AssetDir()
    : m_previousDir(QDir::currentPath())
{
    // Stops at the first failure, so the working directory changes only once the tree is complete.
    m_valid = m_dir.isValid() && testassets::writeTree(m_dir.path(), &m_error)
            && QDir::setCurrent(m_dir.path());
}

namespace {

bool copyTree(const QString &from, const QString &to)
{
    QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    // NoDotAndDotDot keeps the recursion from re-entering the folder itself or its parent.
    for (const QFileInfo &entry :
         source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        const bool copied = entry.isDir() ? copyTree(entry.filePath(), target)
                                          : QFile::copy(entry.filePath(), target);
        if (!copied)
            return false;
    }
    return true;
}

} // namespace

AssetDir::AssetDir(const QString &copyOf)
    : m_previousDir(QDir::currentPath())
{
    m_valid = m_dir.isValid() && copyTree(copyOf, m_dir.path()) && QDir::setCurrent(m_dir.path());
    if (!m_valid)
        m_error = "cannot copy the asset tree " + copyOf;
}

AssetDir::~AssetDir()
{
    // Runs before m_dir is destroyed, so the process leaves the folder before its removal.
    QDir::setCurrent(m_previousDir);
}

} // namespace testsupport
