#pragma once

#include <QHash>
#include <QString>

namespace quor {

// Standard UPnP control error texts by code (UPnP Device Architecture 1.0, section 3.2.2).
const QHash<int, QString> &upnpErrorTable();

} // namespace quor
