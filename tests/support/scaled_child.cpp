#include "scaled_child.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <cmath>

bool runSelfAtFactor(const char *variable, const QString &factor, int timeoutMsec, QByteArray *said)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), factor);
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), factor);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    const bool ended = child.waitForFinished(timeoutMsec);
    *said = child.readAll();
    if (!ended) {
        child.kill();
        child.waitForFinished();
        said->append("\nthe check at this factor did not end");
        return false;
    }
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

QRect deviceInterior(const QRect &rect, qreal ratio)
{
    const int left = int(std::ceil(rect.left() * ratio - 1e-9));
    const int top = int(std::ceil(rect.top() * ratio - 1e-9));
    const int right = int(std::floor((rect.right() + 1) * ratio + 1e-9));
    const int bottom = int(std::floor((rect.bottom() + 1) * ratio + 1e-9));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}
