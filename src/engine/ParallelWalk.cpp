#include "ParallelWalk.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "InOutError.h"
#include "PathRules.h"
#include "WalkSteps.h"
#include "WorkerThreads.h"

namespace kalvix {
namespace {

constexpr std::size_t kMostJobs = 8;

// A directory the walk may enter, as the scan found it.
struct Node {
    Listing listing;
    // The entries that may be entered, in listing order, by their index in the listing.
    std::vector<std::pair<std::size_t, Node*>> children;
    bool skipped = false;  // a link by now, or a directory that holds the tree: not entered
};

// Thrown by the scan at a tree the threads cannot walk exactly as the sequential walk.
struct Unsuitable {};

// A directory for some thread to walk, open and at `path` (no trailing separator; empty
// for the root).
struct Task {
    std::unique_ptr<DetachedDirectory> directory;
    Node* node = nullptr;
    std::string path;
};

// The descriptors the threads may hold, one for each open directory; a thread that can
// have none for a subdirectory walks it itself and gives up its own meanwhile.
class Budget {
  public:
    explicit Budget(std::size_t free) : free_(static_cast<std::ptrdiff_t>(free)) {}

    bool Take() {
        std::ptrdiff_t free = free_.load(std::memory_order_relaxed);
        while (free > 0)
            if (free_.compare_exchange_weak(free, free - 1, std::memory_order_acq_rel))
                return true;
        return false;
    }
    void Give() { free_.fetch_add(1, std::memory_order_acq_rel); }

  private:
    std::atomic<std::ptrdiff_t> free_;
};

// The directories waiting for a thread, the last queued first so that few wait at once.
class Pool {
  public:
    explicit Pool(WorkerSignals& signals) : signals_(signals) {}

    void Push(Task task) {
        const std::lock_guard lock(mutex_);
        if (stopped_.load(std::memory_order_relaxed))
            return;
        tasks_.push_back(std::move(task));
        ready_.notify_one();
    }

    // Waits for a task; false when there are no more.
    bool Pop(Task& task) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !tasks_.empty() || over_; });
        if (over_)
            return false;
        task = std::move(tasks_.back());
        tasks_.pop_back();
        ++busy_;
        return true;
    }

    // The task this thread popped last is done.
    void Finished() {
        const std::lock_guard lock(mutex_);
        --busy_;
        EndIfIdle();
    }

    // Ends the walk with `error`, the first one to come.
    void Fail(std::exception_ptr error) {
        std::vector<Task> dropped;
        const std::lock_guard lock(mutex_);
        if (!error_)
            error_ = std::move(error);
        stopped_.store(true, std::memory_order_relaxed);
        dropped.swap(tasks_);
        EndIfIdle();
    }

    bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

    std::exception_ptr Error() {
        const std::lock_guard lock(mutex_);
        return error_;
    }

  private:
    void EndIfIdle() {
        if (!tasks_.empty() || busy_ > 0 || over_)
            return;
        over_ = true;
        ready_.notify_all();
        signals_.Done();
    }

    WorkerSignals& signals_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<Task> tasks_;
    std::size_t busy_ = 0;
    bool over_ = false;
    std::atomic<bool> stopped_{false};
    std::exception_ptr error_;
};

// What the threads of one pass share.
struct Pass {
    bool scan;
    bool noRename;
    bool noEnter;
    WalkReport* report;
    Pool& pool;
    Budget& budget;
};

// `name` in the directory at `path`, as the walk writes an entry's path.
std::string EntryPath(std::string_view path, std::string_view name) {
    std::string entry;
    entry.reserve(path.size() + 1 + name.size());
    entry.append(path);
    entry.push_back(kPathSeparator);
    entry.append(name);
    return entry;
}

// One thread of a pass: the scan, which lists every directory the walk could enter, or the
// renames, which walk the scan's listings. It walks each directory it takes from the pool
// and queues its subdirectories, or walks them itself, depth first on a stack of its own,
// when the budget holds no descriptor for them.
class Worker {
  public:
    explicit Worker(Pass& pass) : pass_(pass) {}

    void Run() {
        Task task;
        while (pass_.pool.Pop(task)) {
            try {
                Walk(std::move(task));
            } catch (...) {
                pass_.pool.Fail(std::current_exception());
            }
            frames_.clear();
            task = Task();
            pass_.pool.Finished();
        }
    }

    // The scan's nodes, which live on after it for the renames.
    std::deque<Node> nodes;
    // The identities of the directories this thread scanned.
    std::vector<DirectoryIdentity> identities;

  private:
    struct Pending {
        std::string name;
        Node* node;
    };

    struct Frame {
        std::unique_ptr<DetachedDirectory> directory;
        Node* node;
        std::string path;
        std::vector<Pending> pending;  // the subdirectories to enter, in listing order
        std::size_t next = 0;
        bool gaveUp = false;  // its descriptor, while a subdirectory is walked on this stack
    };

    void Walk(Task task) {
        frames_.push_back({std::move(task.directory), task.node, std::move(task.path), {}});
        Visit(frames_.back());
        while (!frames_.empty()) {
            if (pass_.pool.Stopped())
                return;
            Frame& frame = frames_.back();
            if (frame.next == frame.pending.size()) {
                Leave();
                continue;
            }
            Pending pending = std::move(frame.pending[frame.next++]);
            std::string path = EntryPath(frame.path, pending.name);
            const bool own = pass_.budget.Take();
            DetachedOpened child = frame.directory->OpenSubdirectory(pending.name);
            if (!child.directory) {
                if (own)
                    pass_.budget.Give();
                if (child.error)
                    Fail(child.error, path);
                if (pass_.scan)
                    pending.node->skipped = true;
                continue;
            }
            if (own) {
                pass_.pool.Push({std::move(child.directory), pending.node, std::move(path)});
                continue;
            }
            frame.directory->GiveUpDescriptor();
            frame.gaveUp = true;
            frames_.push_back({std::move(child.directory), pending.node, std::move(path), {}});
            Visit(frames_.back());
        }
    }

    // Done with the innermost directory: its parent on this stack takes its descriptor
    // back, or the budget does.
    void Leave() {
        Frame& frame = frames_.back();
        if (frames_.size() == 1) {
            pass_.budget.Give();
        } else if (Frame& parent = frames_[frames_.size() - 2]; parent.gaveUp) {
            if (const SystemError error = parent.directory->TakeBackFrom(*frame.directory))
                Fail(error, DirectoryPath(parent.path));
            parent.gaveUp = false;
        }
        frames_.pop_back();
    }

    [[noreturn]] void Fail(const SystemError& error, const std::string& path) {
        if (pass_.scan)
            throw Unsuitable{};
        throw EInOutError(error.code, path);
    }

    void Visit(Frame& frame) {
        if (pass_.scan)
            Scan(frame);
        else
            Rename(frame);
        PassOnSignals();
    }

    // The directory must be one the sequential walk would enter and list whole.
    void Scan(Frame& frame) {
        Node& node = *frame.node;
        if (frame.directory->CheckEnterable() || frame.directory->List(node.listing))
            throw Unsuitable{};
        identities.push_back(frame.directory->Identity());
        for (std::size_t i = 0; i < node.listing.Size(); ++i) {
            const DirectoryEntry entry = node.listing[i];
            if (!MayEverEnter(entry))
                continue;
            Node* child = &nodes.emplace_back();
            node.children.emplace_back(i, child);
            frame.pending.push_back({std::string(entry.name), child});
        }
    }

    // The sequential walk's steps at each entry, in listing order.
    void Rename(Frame& frame) {
        const Node& node = *frame.node;
        const Listing& listing = node.listing;
        WalkReport* report = pass_.report;
        if (report != nullptr)
            report->Examined(frame.path, listing.Size());
        taken_.Reset();
        std::size_t child = 0;
        for (std::size_t i = 0; i < listing.Size(); ++i) {
            const DirectoryEntry entry = listing[i];
            std::string_view name = entry.name;
            if (MayRename(entry, pass_.noRename)) {
                SystemError error;
                const std::string_view newName =
                    renamer_.Rename(*frame.directory, listing, i, taken_, error);
                if (error && report != nullptr)
                    report->NotRenamed(EntryPath(frame.path, name), error);
                if (!newName.empty()) {
                    if (report != nullptr)
                        report->Renamed(EntryPath(frame.path, name),
                                        EntryPath(frame.path, newName));
                    name = newName;
                }
            }
            if (!MayEnter(entry, name, pass_.noEnter))
                continue;
            while (child < node.children.size() && node.children[child].first < i)
                ++child;
            if (child < node.children.size() && node.children[child].first == i &&
                !node.children[child].second->skipped)
                frame.pending.push_back({std::string(name), node.children[child].second});
        }
    }

    Pass& pass_;
    std::vector<Frame> frames_;
    TakenNames taken_;
    EntryRenamer renamer_;
};

// What a pass needs beyond its threads' share.
struct PassSetup {
    FileSystem& fileSystem;
    const std::string& topPath;  // as the system is to open it
    const std::string& top;      // as the walk writes it
    Node* topNode;
    std::size_t jobs;
    std::size_t units;  // the descriptors the threads may hold
};

// Runs one pass over the tree on new threads, `workers`. False when it cannot start, all
// it held given back: the top cannot be opened apart, or is not `identity` (when given),
// or the threads cannot be told of signals. `error` is the first error a thread met.
bool RunPass(const PassSetup& setup, bool scan, bool noRename, bool noEnter, WalkReport* report,
             std::deque<Worker>& workers, DirectoryIdentity& identity, bool checkIdentity,
             std::exception_ptr& error) {
    WorkerSignals signals;
    if (!signals.Ready())
        return false;
    DetachedOpened opened = setup.fileSystem.OpenDetached(setup.topPath);
    if (!opened.directory || (checkIdentity && opened.directory->Identity() != identity))
        return false;
    identity = opened.directory->Identity();
    Pool pool(signals);
    Budget free(setup.units - 1);  // the top holds one
    Pass pass{scan, noRename, noEnter, report, pool, free};
    for (std::size_t i = 0; i < setup.jobs; ++i)
        workers.emplace_back(pass);
    pool.Push({std::move(opened.directory), setup.topNode, setup.top});
    {
        std::vector<std::jthread> threads;
        try {
            for (Worker& worker : workers)
                threads.emplace_back([&worker] { worker.Run(); });
        } catch (...) {
            if (threads.empty()) {
                error = std::current_exception();  // the pool is never taken from
                return true;
            }
        }
        signals.Wait();
    }
    error = pool.Error();
    return true;
}

bool Repeats(std::vector<DirectoryIdentity> identities) {
    std::sort(identities.begin(), identities.end());
    return std::adjacent_find(identities.begin(), identities.end()) != identities.end();
}

}  // namespace

std::size_t DefaultJobs() {
    return std::clamp<std::size_t>(AvailableCores(), 1, kMostJobs);
}

namespace {

// False also when the directory cannot be opened or listed: the sequential walk then
// fails, or reports, as it must.
bool HasSubdirectoryToEnter(FileSystem& fileSystem, const std::string& path) {
    const Opened opened = fileSystem.Open(path);
    Listing listing;
    if (!opened.directory || opened.directory->List(listing))
        return false;
    for (std::size_t i = 0; i < listing.Size(); ++i)
        if (MayEverEnter(listing[i]))
            return true;
    return false;
}

}  // namespace

WalkMode ProcessDirectoryInParallel(std::string_view path, WalkHost& host, FileSystem& fileSystem,
                                    WalkReport* report, std::size_t jobs) {
    const bool noRename = host.DoNotRenameSubdirectories();
    const bool noEnter = host.DoNotEnterSubdirectories();
    const auto sequential = [&] {
        ProcessDirectory(path, host, fileSystem, report);
        return WalkMode::Sequential;
    };
    if (jobs <= 1 || noEnter)
        return sequential();
    std::string top(path);
    if (!top.empty() && IsPathSeparator(top.back()))
        top.pop_back();
    const std::string topPath = DirectoryPath(top);
    // Threads cost more than a directory with nothing to enter takes to walk.
    if (!HasSubdirectoryToEnter(fileSystem, topPath))
        return sequential();
    // Each thread may hold one descriptor more for a moment: a listing's, or a directory's
    // taken back while its subdirectory's is still open; and the signals take two.
    const std::size_t budget = fileSystem.DetachedBudget();
    const std::size_t units = budget > jobs + 2 ? budget - jobs - 2 : 1;

    host.DisableStartButton();
    std::deque<Node> topNodes(1);
    const PassSetup setup{fileSystem, topPath, top, &topNodes.front(), jobs, units};
    std::deque<Worker> scanners;
    DirectoryIdentity identity;
    std::exception_ptr error;
    // The sequential walk fails as it would where the scan could not start or failed.
    if (!RunPass(setup, true, noRename, noEnter, report, scanners, identity, false, error) || error)
        return sequential();
    std::vector<DirectoryIdentity> identities;
    for (const Worker& scanner : scanners)
        identities.insert(identities.end(), scanner.identities.begin(), scanner.identities.end());
    if (Repeats(std::move(identities)))
        return sequential();
    std::deque<Worker> renamers;
    if (!RunPass(setup, false, noRename, noEnter, report, renamers, identity, true, error))
        return sequential();  // nothing renamed yet
    if (error)
        std::rethrow_exception(error);
    host.EnableStartButton();
    host.ShowOnStartButton(kStartCaption);
    return WalkMode::Parallel;
}

}  // namespace kalvix
