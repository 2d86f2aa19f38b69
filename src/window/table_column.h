#pragma once

#include <QString>
#include <QStringList>

// One text column of a table, in row order: tableColumn(movieTable, &MovieRow::file).
template<typename Rows, typename Row>
QStringList tableColumn(const Rows &rows, const char *Row::*column)
{
    QStringList texts;
    for (const Row &row : rows)
        texts.append(QString::fromUtf8(row.*column));
    return texts;
}
