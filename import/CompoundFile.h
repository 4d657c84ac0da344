// The compound file that holds an .xls workbook: sectors chained through an
// allocation table, a directory of named streams, small streams kept in a
// stream of their own. Every chain, size and offset is checked against the
// bytes that are there; a chain that runs in a circle or leaves the file is
// an error, never followed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The bytes of the first stream with one of the names (letter case ignored).
// False with the reason when the file is no compound file, has no such
// stream, or its tables point past its end.
bool ReadCompoundStream(const QByteArray &file, const QStringList &names, QByteArray &stream,
                        QString &error);
