/*
 * Runs the current program again as a child process at another scale factor, and works out which
 * device pixels such a run can compare. The child inherits this process's environment plus the
 * settings given, and its exit status decides the result. Its output and the failures met on the
 * way gather in one text for the caller.
 */
#include "scaled_child.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <cmath>

bool runSelfAtFactor(const char *variable, const QString &factor, int timeoutMsec, QByteArray *said,
                     const QStringList &extraEnvironment)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), factor);
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), factor);
    // Splits at the first '=' only: "A=b=c" sets A to "b=c". Coming last, these settings override
    // the ones above.
    for (const QString &setting : extraEnvironment)
        environment.insert(setting.section(QLatin1Char('='), 0, 0),
                           setting.section(QLatin1Char('='), 1));
    said->clear();
    // A child that fails to start (a busy machine under Wine) says nothing of the drawing: such a
    // start is tried again, and what failed is said.
    const int startsTried = 3;
    for (int start = 1; start <= startsTried; ++start) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        // The timeout holds for each wait separately, so three failed starts can take three times
        // as long. Only a failed start is repeated; a child that ran decides the result.
        if (!child.waitForStarted(timeoutMsec)) {
            said->append(QStringLiteral("start %1 of the check at factor %2 failed: %3\n")
                                 .arg(start)
                                 .arg(factor, child.errorString())
                                 .toUtf8());
            continue;
        }
        const bool ended = child.waitForFinished(timeoutMsec);
        said->append(child.readAll());
        if (!ended) {
            said->append(QStringLiteral("\nthe check at this factor did not end: %1")
                                 .arg(child.errorString())
                                 .toUtf8());
            child.kill();
            child.waitForFinished();
            return false;
        }
        if (child.exitStatus() != QProcess::NormalExit)
            said->append("\nthe check at this factor crashed");
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }
    return false;
}

QRect deviceInterior(const QRect &rect, qreal ratio)
{
    // The 1e-9 keeps a rounding error from costing a whole pixel. At ratio 1.5, columns 1 to 3
    // cover 1.5 to 6, which leaves device columns 2 to 5.
    const int left = int(std::ceil(rect.left() * ratio - 1e-9));
    const int top = int(std::ceil(rect.top() * ratio - 1e-9));
    const int right = int(std::floor((rect.right() + 1) * ratio + 1e-9));
    const int bottom = int(std::floor((rect.bottom() + 1) * ratio + 1e-9));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}
