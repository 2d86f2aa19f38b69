#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A temporary folder holding the test asset tree, made the working directory for its lifetime.
class AssetDir
{
public:
    AssetDir();
    // A copy of another asset tree, for suites that build many trees: copying is much quicker
    // than encoding the movies and sounds again.
    explicit AssetDir(const QString &copyOf);
    ~AssetDir();
    AssetDir(const AssetDir &) = delete;
    AssetDir &operator=(const AssetDir &) = delete;

    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_error;
    bool m_valid = false;
};

} // namespace testsupport
