#pragma once

#include <QLoggingCategory>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace quor::fuzz {

// Logging would dominate the run time; the targets only look for crashes and hangs.
inline void silenceLogging()
{
    static const bool silenced = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("quor.*=false"));
        return true;
    }();
    (void)silenced;
}

inline QString textOf(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace quor::fuzz
