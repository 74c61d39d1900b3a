#pragma once

#include "platform/ports.h"

namespace halcyra::host {

// Secrets in the desktop keychain (Secret Service or KWallet) through QtKeychain.
// Never falls back to a plain-text file: a keychain that cannot be reached is an error.
class KeychainStore final : public SecureStore {
public:
    explicit KeychainStore(QString service = QStringLiteral("Halcyra Radio"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

} // namespace halcyra::host
