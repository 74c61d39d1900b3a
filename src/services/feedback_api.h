#pragma once

#include "api_base.h"

namespace halcyra {

// Sends a listener's feedback to the service. Only 201 counts as success: any other status,
// 200 included, fails with "Feedback submission failed (HTTP <code>)".
class FeedbackApi : public ApiBase {
public:
    using ApiBase::ApiBase;

    // "contact" is left out of the body when empty.
    QCoro::Task<> submit(QString appVersion, QString contact, QString deviceInfo, QString message, QString platform) const;
    static QByteArray body(const QString &appVersion, const QString &contact, const QString &deviceInfo,
                           const QString &message, const QString &platform);
};

} // namespace halcyra
