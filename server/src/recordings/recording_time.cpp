#include "recordings/recording_time.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace halcyra::server {

std::optional<RecordingTime> RecordingTime::parse(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})(?:\.(\d{1,9}))?(Z|[+-]\d{2}:\d{2})?$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Date and time apart: read as local time, a time inside a daylight-saving gap would not exist.
    const QDate date = QDate::fromString(match.captured(1).left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(match.captured(1).mid(11), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime fields(date, time, QTimeZone::utc());
    const QString fraction = match.captured(2);
    const qint64 ms = fraction.isEmpty() ? 0 : QString(fraction + QStringLiteral("00")).left(3).toLongLong();
    return RecordingTime{fields.toMSecsSinceEpoch() + ms, match.captured(3)};
}

QString RecordingTime::toString() const
{
    return QDateTime::fromMSecsSinceEpoch(fieldsMs, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
        + suffix;
}

} // namespace halcyra::server
