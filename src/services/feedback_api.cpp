#include "feedback_api.h"

#include "core/errors.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

namespace halcyra {

QByteArray FeedbackApi::body(const QString &appVersion, const QString &contact, const QString &deviceInfo,
                             const QString &message, const QString &platform)
{
    // Written by hand: QJsonObject would sort the keys, and the service's readers expect
    // the documented order.
    const auto field = [](const char *key, const QString &value) -> QByteArray {
        // A one-element array gives the value's JSON text with every escape in place.
        const QByteArray quoted = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        return QByteArray("\"") + key + QByteArray("\":") + quoted;
    };
    QByteArrayList fields{field("message", message)};
    if (!contact.isEmpty())
        fields << field("contact", contact);
    fields << field("appVersion", appVersion) << field("platform", platform) << field("deviceInfo", deviceInfo);
    return QByteArray("{") + fields.join(',') + QByteArray("}");
}

QCoro::Task<> FeedbackApi::submit(QString appVersion, QString contact, QString deviceInfo, QString message, QString platform) const
{
    const QByteArray json = body(appVersion, contact, deviceInfo, message, platform);
    const HttpResponse response = co_await send("POST", uri(QStringLiteral("/api/feedback")), QString::fromUtf8(json));
    if (response.statusCode != 201)
        throw AppError(QStringLiteral("Feedback submission failed (HTTP %1)").arg(response.statusCode));
}

} // namespace halcyra
