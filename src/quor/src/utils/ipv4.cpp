#include "ipv4.h"

#include <QList>
#include <QStringView>

namespace quor {

bool isValidIpv4(const QString &text)
{
    const auto octets = QStringView(text).split(u'.');
    if (octets.size() != 4)
        return false;
    for (const auto octet : octets) {
        if (octet.isEmpty() || octet.size() > 3)
            return false;
        for (const QChar c : octet) {
            if (c < u'0' || c > u'9')
                return false;
        }
        // A leading zero reads as octal in some parsers; refuse it instead of guessing.
        if (octet.size() > 1 && octet.front() == u'0')
            return false;
        if (octet.toInt() > 255)
            return false;
    }
    return true;
}

} // namespace quor
