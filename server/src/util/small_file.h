#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace halcyra::server {

// A whole file read at once; empty when it cannot be read or is larger than maxBytes.
inline QByteArray readSmallFile(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return {};
    return file.readAll();
}

} // namespace halcyra::server
