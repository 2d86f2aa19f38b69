#include "asset_dir.h"

#include "test_asset_tree.h"

#include <QDir>

namespace testsupport {

AssetDir::AssetDir() : m_previousDir(QDir::currentPath())
{
    m_valid = m_dir.isValid() && testassets::writeTree(m_dir.path(), &m_error)
            && QDir::setCurrent(m_dir.path());
}

AssetDir::~AssetDir()
{
    QDir::setCurrent(m_previousDir);
}

} // namespace testsupport
