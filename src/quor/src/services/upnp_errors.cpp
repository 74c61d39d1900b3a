/*
 * Maps the standard UPnP control error codes to their texts. The table is a function-local static,
 * built once on first use and returned by reference, so every Service shares it and may keep the
 * reference for its whole life. For codes that are not listed, handleUpnpError uses the device's
 * own description.
 */
#include "upnp_errors.h"

namespace quor {

const QHash<int, QString> &upnpErrorTable()
{
    static const QHash<int, QString> table{
        {400, QStringLiteral("Bad Request")},
        {401, QStringLiteral("Invalid Action")},
        {402, QStringLiteral("Invalid Args")},
        {404, QStringLiteral("Invalid Var")},
        {412, QStringLiteral("Precondition Failed")},
        {501, QStringLiteral("Action Failed")},
        {600, QStringLiteral("Argument Value Invalid")},
        {601, QStringLiteral("Argument Value Out of Range")},
        {602, QStringLiteral("Optional Action Not Implemented")},
        {603, QStringLiteral("Out Of Memory")},
        {604, QStringLiteral("Human Intervention Required")},
        {605, QStringLiteral("String Argument Too Long")},
        {606, QStringLiteral("Action Not Authorized")},
        {607, QStringLiteral("Signature Failure")},
        {608, QStringLiteral("Signature Missing")},
        {609, QStringLiteral("Not Encrypted")},
        {610, QStringLiteral("Invalid Sequence")},
        {611, QStringLiteral("Invalid Control URL")},
        {612, QStringLiteral("No Such Session")},
    };
    return table;
}

} // namespace quor
