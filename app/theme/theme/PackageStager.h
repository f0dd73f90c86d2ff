// Stages downloaded theme packages off the main thread: extracting and syncing a large package
// takes long enough to freeze the window, so each one is staged (StagePackage) on a worker of
// its own, and the result comes back on the main thread, where the page swaps the folder in
// (CommitPackage) and updates its boards. Main thread only.
#pragma once

#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "theme/package/PackageInstaller.h"

class TPackageStager {
public:
    struct Job {
        QString key;  // the theme's GUID
        QString zip;  // the downloaded package
        std::string templatesFolder;
        std::string alias;
        PackageLimits limits;
        // Filled by the worker.
        StagedPackage staged;
        PackageResult result;
    };
    // Runs on the main thread for each job that ended while the stager lives; the job is freed
    // after it returns (an uncommitted staging folder with it).
    using TDoneEvent = std::function<void(Job& job)>;

    explicit TPackageStager(TDoneEvent onDone);
    // Waits for the running workers; their results are dropped and their staging folders removed.
    ~TPackageStager();
    TPackageStager(const TPackageStager&) = delete;
    TPackageStager& operator=(const TPackageStager&) = delete;

    void Stage(std::unique_ptr<Job> job);
    // Whether a package of the theme `key` is being staged.
    bool Staging(const QString& key) const;

private:
    class TWorker;
    void WorkerEnded(TWorker* worker);

    TDoneEvent m_onDone;
    std::list<std::unique_ptr<TWorker>> m_workers;
    // Cleared when the stager goes, so reports queued by ending workers are dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
