/*
 * Runs download jobs in arrival order under a cap on how many run at once. All state lives in a
 * shared Core, and each run coroutine holds its own reference, so it can end after the queue is
 * gone. The alive flag then silences its reports. enqueue and the end of each run both call
 * startNext, which moves waiting jobs into running, each with a DownloadControl for stopping,
 * cancelling and progress.
 */
#include "download_queue.h"

#include <algorithm>

namespace halcyra {

// Shared with the running downloads, which outlive the queue by a few events at its end.
struct DownloadQueue::Core {
    HttpClient &http;
    DownloadOptions options;
    Reports reports;
    int maxRunning;
    // Cleared only by the destructor. Once false, startNext starts nothing and run sends no
    // reports.
    bool alive = true;
    QList<Job> waiting;
    // Running downloads, and those cancelled whose writer has not yet let go of its file.
    QHash<QString, std::shared_ptr<DownloadControl>> running;

    void startNext(const std::shared_ptr<Core> &self)
    {
        // i advances only past skipped jobs, since takeAt shifts the rest down. Example with
        // maxRunning 2 and one running: in waiting [A, B] where A's cancelled run still holds the
        // file, A is skipped and B starts, which makes 2 running and returns.
        for (qsizetype i = 0; i < waiting.size() && alive;) {
            if (running.size() >= maxRunning)
                return;
            // A cancelled download of the same episode still owns the file: wait for it.
            if (running.contains(waiting[i].episodeId)) {
                ++i;
                continue;
            }
            Job job = waiting.takeAt(i);
            auto control = std::make_shared<DownloadControl>();
            // Inserted before run starts, so the entry exists even if run ends without suspending
            // and removes it.
            running.insert(job.episodeId, control);
            run(self, std::move(job), control);
        }
    }
};

DownloadQueue::DownloadQueue(HttpClient &http, DownloadOptions options, Reports reports, int maxRunning)
    : m_core(std::make_shared<Core>(Core{.http = http, .options = std::move(options), .reports = std::move(reports),
                                         .maxRunning = maxRunning}))
{
}

DownloadQueue::~DownloadQueue()
{
    // Running downloads are stopped, not cancelled, so their partial files stay.
    m_core->alive = false;
    m_core->waiting.clear();
    for (const auto &control : std::as_const(m_core->running))
        control->stop();
}

void DownloadQueue::enqueue(Job job)
{
    // isRunning ignores stopped controls, so an episode whose cancelled run still holds its file
    // can be queued again. startNext then holds the new job until the old run removes itself.
    if (isWaiting(job.episodeId) || (isRunning(job.episodeId)))
        return;
    m_core->waiting.append(std::move(job));
    m_core->startNext(m_core);
}

void DownloadQueue::cancel(const QString &episodeId)
{
    // A cancelled running control stays in running until its writer ends, which keeps a new job
    // for the same episode from starting early.
    m_core->waiting.removeIf([&episodeId](const Job &job) { return job.episodeId == episodeId; });
    if (const auto control = m_core->running.value(episodeId))
        control->cancel();
}

bool DownloadQueue::isWaiting(const QString &episodeId) const
{
    return std::any_of(m_core->waiting.cbegin(), m_core->waiting.cend(),
                       [&episodeId](const Job &job) { return job.episodeId == episodeId; });
}

bool DownloadQueue::isRunning(const QString &episodeId) const
{
    const auto control = m_core->running.value(episodeId);
    return control && !control->isStopped();
}

int DownloadQueue::runningCount() const
{
    return int(m_core->running.size());
}

QCoro::Task<> DownloadQueue::run(std::shared_ptr<Core> core, Job job, std::shared_ptr<DownloadControl> control)
{
    const QString id = job.episodeId;
    // The lambda holds a weak reference to Core, which avoids a cycle through running and control.
    // The raw control pointer is fine because the lambda is stored inside that control.
    control->onProgress = [weak = std::weak_ptr<Core>(core), id, raw = control.get()](qint64 received, qint64 total) {
        const auto shared = weak.lock();
        if (shared && shared->alive && !raw->isStopped() && shared->reports.progressed)
            shared->reports.progressed(id, received, total);
    };
    if (core->reports.started)
        core->reports.started(id);
    std::optional<qint64> size;
    std::optional<QString> failure;
    try {
        size = co_await downloadToFile(core->http, job.address, job.finalPath, core->options, control);
    } catch (const AppError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    // The slot is freed in every outcome, including cancel, before the alive check.
    core->running.remove(id);
    if (!core->alive)
        co_return;
    // A stopped download, whether cancelled or ended by the queue's destruction, gets no report.
    if (!control->isStopped()) {
        if (failure && core->reports.failed)
            core->reports.failed(id, *failure);
        else if (size && core->reports.finished)
            core->reports.finished(id, *size);
    }
    // Fills the freed slot, and this may start a job that was waiting on this same episode.
    core->startNext(core);
}

} // namespace halcyra
