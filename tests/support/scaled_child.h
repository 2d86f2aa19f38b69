#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

// A suite that checks drawing at a scale factor runs itself again as a child, because Qt reads
// its scale factor once, as the application starts: the child is this test program with
// QT_SCALE_FACTOR and the suite's own `variable` both set to `factor`, and checks what it draws
// there, with `environment` (NAME=VALUE each) set too. True where the child ended by itself with
// status 0; `said` is what it printed and, where it failed to start, crashed or did not end, which.
bool runSelfAtFactor(const char *variable, const QString &factor, int timeoutMsec, QByteArray *said,
                     const QStringList &environment = QStringList());

// The device pixels wholly inside a logical rectangle drawn at `ratio`: those a check at a factor
// may compare, free of the blended pixels at the rectangle's edges.
QRect deviceInterior(const QRect &rect, qreal ratio);
