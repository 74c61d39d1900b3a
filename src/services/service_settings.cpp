/*
 * Picks the service address from HALCYRA_SERVICE_URL or the build-time default and strips every
 * trailing slash.
 */
#include "service_settings.h"

#include <QtGlobal>

namespace halcyra {

QString serviceBaseAddress()
{
    QString address = qEnvironmentVariable("HALCYRA_SERVICE_URL").trimmed();
    if (address.isEmpty())
        address = QStringLiteral(HALCYRA_DEFAULT_SERVICE_URL);
    while (address.endsWith(u'/'))
        address.chop(1);
    return address;
}

} // namespace halcyra
