/*
 * Reads, writes and deletes secrets in the desktop keychain through QtKeychain jobs wrapped as
 * coroutines. Each operation builds a job for the store's service name and key with makeJob, then
 * awaits its finished signal through runJob. Afterwards it maps the job's error code: a missing
 * entry becomes an empty result or is ignored, and any other error throws AppError naming the
 * action.
 */
#include "keychain_store.h"

#include "core/await_signal.h"
#include "core/errors.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace halcyra::host {

namespace {

// Frees a job through deleteLater, which defers the deletion to the event loop instead of
// destroying the job inside the current call.
struct JobDeleter {
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template<typename JobType>
std::unique_ptr<JobType, JobDeleter> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<JobType, JobDeleter> job(new JobType(service));
    // We read the result after the finished signal, so the job must not delete itself.
    job->setAutoDelete(false);
    // Its KWallet path could otherwise store the secret in a plain .conf file.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<> runJob(QKeychain::Job *job)
{
    // The awaitable is taken before start, so a finished signal emitted during start is not
    // missed.
    auto finished = nextSignal(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

[[noreturn]] void fail(const QKeychain::Job &job, const QString &action)
{
    throw AppError(QStringLiteral("Secure storage could not %1: %2").arg(action, job.errorString()));
}

} // namespace

KeychainStore::KeychainStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await runJob(job.get());
    // A key that is not stored gives an empty result, not an error.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail(*job, QStringLiteral("read"));
    co_return job->textData();
}

QCoro::Task<> KeychainStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError)
        fail(*job, QStringLiteral("write"));
}

QCoro::Task<> KeychainStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await runJob(job.get());
    // Deleting a key that does not exist counts as done.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job, QStringLiteral("delete"));
}

} // namespace halcyra::host
