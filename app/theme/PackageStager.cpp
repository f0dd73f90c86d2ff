/*
 * Runs StagePackage on one worker thread per job and hands finished jobs back through m_onDone.
 * Stage keeps the worker in m_workers, Execute queues a report when staging ends, and WorkerEnded
 * takes the worker off the list before calling the handler. m_alive, shared with the workers,
 * tells a late report whether the stager still exists.
 */
#include "theme/PackageStager.h"

#include <algorithm>

#include "vcl/Thread.h"

class TPackageStager::TWorker final : public TThread {
public:
    TWorker(std::unique_ptr<Job> job, TPackageStager* owner)
        : TThread(true), m_job(std::move(job)), m_owner(owner), m_alive(owner->m_alive) {}

    Job& Work() { return *m_job; }

protected:
    void Execute() override {
        Job& job = *m_job;
        job.result = StagePackage(job.zip.toStdString(), job.templatesFolder, job.alias,
                                  job.key.toStdString(), job.limits, &job.staged);
        // The report is the worker's last step: the owner frees the worker from it.
        TThread::Queue(this, [alive = m_alive, owner = m_owner, self = this] {
            if (*alive) owner->WorkerEnded(self);
        });
    }

private:
    std::unique_ptr<Job> m_job;
    TPackageStager* m_owner;
    std::shared_ptr<bool> m_alive;
};

TPackageStager::TPackageStager(TDoneEvent onDone) : m_onDone(std::move(onDone)) {}

TPackageStager::~TPackageStager() {
    *m_alive = false;
    // m_alive is already false here, so reports still queued do nothing; the wait keeps each job
    // in place until its thread has ended.
    for (auto& worker : m_workers) worker->WaitFor();
}

void TPackageStager::Stage(std::unique_ptr<Job> job) {
    m_workers.push_back(std::make_unique<TWorker>(std::move(job), this));
    m_workers.back()->Start();
}

bool TPackageStager::Staging(const QString& key) const {
    return std::any_of(m_workers.begin(), m_workers.end(), [&key](const auto& worker) {
        return worker->Work().key.compare(key, Qt::CaseInsensitive) == 0;
    });
}

void TPackageStager::WorkerEnded(TWorker* worker) {
    const auto found = std::find_if(m_workers.begin(), m_workers.end(),
                                    [worker](const auto& held) { return held.get() == worker; });
    if (found == m_workers.end()) return;
    // Taken off the list first, so Staging no longer counts this job when m_onDone runs.
    std::unique_ptr<TWorker> ended = std::move(*found);
    m_workers.erase(found);
    // The report is queued from inside Execute, so the thread may still be on its way out.
    ended->WaitFor();
    if (m_onDone) m_onDone(ended->Work());
}
