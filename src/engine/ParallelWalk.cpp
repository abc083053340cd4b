#include "ParallelWalk.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "InOutError.h"
#include "PathRules.h"
#include "WalkSteps.h"
#include "WorkerThreads.h"

namespace kalvix {
namespace {

constexpr std::size_t kMostJobs = 8;
constexpr std::size_t kRemoteJobs = 16;
// The most directories the scan keeps open for the renames: as many as the descriptor
// table holds from the start (PosixFileSystem grows it while the process has one thread).
constexpr std::size_t kMostKept = 4096;
// About the most memory the scan's listings may hold for the renames, reckoned from their
// names and entries. A directory past it is listed again when its renames are due: without
// a bound a tree of a million entries would hold them all between the passes, twenty times
// what the sequential walk holds, which has one directory a level.
constexpr std::size_t kMostListed = 3 << 20;
constexpr std::size_t kListedPerEntry = 24;  // its end, kind and inode, and their slack
constexpr std::size_t kListedPerListing = 256;

// A directory the walk may enter, as the scan found it.
struct Node {
    Listing listing;  // freed once the directory's renames are made
    bool listed = false;
    bool dropped = false;  // its listing, for want of room: the renames list it again
    std::string name;      // in its parent, as listed, when the parent's listing was dropped
    // The entries that may be entered, in listing order, by their index in the listing.
    std::vector<std::pair<std::size_t, Node*>> children;
    bool skipped = false;  // a link by now, or a directory that holds the tree: not entered
    // The directory as the scan opened it, with its descriptor of the budget's, kept for
    // the renames while the budget has descriptors to spare: one open a directory.
    std::unique_ptr<Directory> kept;
};

// The room left for the listings the scan keeps, shared by its threads.
class ListingRoom {
  public:
    explicit ListingRoom(std::size_t bytes) : free_(bytes) {}

    bool Take(std::size_t bytes) {
        std::size_t free = free_.load(std::memory_order_relaxed);
        while (free >= bytes)
            if (free_.compare_exchange_weak(free, free - bytes, std::memory_order_relaxed))
                return true;
        return false;
    }

  private:
    std::atomic<std::size_t> free_;
};

// Frees a listing's memory, which assigning an empty one would not do: a string keeps its
// buffer when a short one is moved into it.
void Release(Listing& listing) {
    Listing gone = std::move(listing);
    listing = Listing();
}

// Thrown by the scan at a tree the threads cannot walk exactly as the sequential walk.
struct Unsuitable {};

// A directory for some thread to walk, open and at `path` (no trailing separator; empty
// for the root): a subdirectory with a descriptor of the budget's, which the task owns, or
// the top, which the run keeps for both passes.
struct Task {
    std::unique_ptr<Directory> own;
    Directory* directory = nullptr;
    Node* node = nullptr;
    std::string path;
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

// The directories the scan has met, by identity: one met twice would be walked twice by
// the sequential walk, one pass after the other, where the threads would race over it, and
// one met inside itself would never end the scan.
class Met {
  public:
    // False when `identity` was met before.
    bool First(const DirectoryIdentity& identity) {
        const std::lock_guard lock(mutex_);
        return met_.insert(identity).second;
    }

  private:
    std::mutex mutex_;
    std::set<DirectoryIdentity> met_;
};

// What the threads of one pass share.
struct Pass {
    bool scan;
    bool noRename;
    bool noEnter;
    WalkReport* report;
    Pool& pool;
    Budget& budget;
    std::size_t reserve;  // the descriptors the scan leaves free rather than keep
    Met& met;
    ListingRoom& room;
};

// One thread of a pass: the scan, which lists every directory the walk could enter, or the
// renames, which walk the scan's listings. It walks each directory it takes from the pool
// and queues its subdirectories, or walks them itself, depth first on a chain of its own,
// when the budget holds no descriptor for them.
class Worker {
  public:
    explicit Worker(Pass& pass) : pass_(pass), chain_(pass.budget), renamer_(pass.report) {}

    void Run() {
        Task task;
        while (pass_.pool.Pop(task)) {
            bool done = false;
            try {
                Walk(task);
                done = !pass_.pool.Stopped();
            } catch (...) {
                pass_.pool.Fail(std::current_exception());
            }
            frames_.clear();
            chain_.Clear();
            // The scan keeps the directory it was given open for the renames, with its
            // descriptor, while the budget can spare it.
            if (done && pass_.scan && task.own && pass_.budget.TakeAbove(pass_.reserve))
                task.node->kept = std::move(task.own);
            task = Task();
            pass_.pool.Finished();
        }
    }

    // The scan's nodes, which live on after it for the renames.
    std::deque<Node> nodes;

  private:
    struct Pending {
        std::string name;
        Node* node;
    };

    // A directory of the chain, at the same depth.
    struct Frame {
        Node* node;
        std::string path;
        std::vector<Pending> pending;  // the subdirectories to enter, in listing order
        std::size_t next = 0;
    };

    void Walk(Task& task) {
        chain_.Start(*task.directory, task.own != nullptr);
        frames_.push_back({task.node, std::move(task.path), {}});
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
            // The scan's descriptor, while the entry is still the directory it opened; else
            // the entry is opened again, as the sequential walk would open it.
            if (std::unique_ptr<Directory> kept = std::move(pending.node->kept)) {
                if (chain_.Innermost().StillHolds(pending.name, *kept)) {
                    Directory* directory = kept.get();
                    pass_.pool.Push({std::move(kept), directory, pending.node, std::move(path)});
                    continue;
                }
                kept.reset();
                pass_.budget.Give();
            }
            bool noneFree = false;
            Opened child = chain_.OpenApart(pending.name, noneFree);
            if (child.directory) {
                Directory* directory = child.directory.get();
                pass_.pool.Push(
                    {std::move(child.directory), directory, pending.node, std::move(path)});
                continue;
            }
            SystemError error = child.error;
            if (noneFree && !error && chain_.Enter(pending.name, error)) {
                frames_.push_back({pending.node, std::move(path), {}});
                Visit(frames_.back());
                continue;
            }
            if (error)
                Fail(error, path);
            if (pass_.scan)
                pending.node->skipped = true;
        }
    }

    // Done with the innermost directory: the one it is in takes its descriptor back.
    void Leave() {
        frames_.pop_back();
        if (const SystemError error = chain_.Leave())
            Fail(error, DirectoryPath(frames_.back().path));
    }

    [[noreturn]] void Fail(const SystemError& error, const std::string& path) {
        if (pass_.scan)
            throw Unsuitable{};
        EnteringFailed(error, path);
    }

    void Visit(Frame& frame) {
        if (pass_.scan)
            Scan(frame);
        else
            Rename(frame);
        PassOnSignals();
    }

    // The directory must be one the sequential walk would enter and list whole, once.
    // The top's listing, read before, is kept whatever its size.
    void Scan(Frame& frame) {
        Node& node = *frame.node;
        Directory& directory = chain_.Innermost();
        const bool listedBefore = node.listed;
        if (directory.CheckEnterable() || (!node.listed && directory.List(node.listing)) ||
            !pass_.met.First(directory.Identity()))
            throw Unsuitable{};
        node.listed = true;
        std::size_t bytes = kListedPerListing;
        const std::size_t first = frame.pending.size();
        for (std::size_t i = 0; i < node.listing.Size(); ++i) {
            const DirectoryEntry entry = node.listing[i];
            bytes += entry.name.size() + kListedPerEntry;
            if (!MayEverEnter(entry))
                continue;
            Node* child = &nodes.emplace_back();
            node.children.emplace_back(i, child);
            frame.pending.push_back({std::string(entry.name), child});
        }
        if (listedBefore || pass_.room.Take(bytes))
            return;
        Release(node.listing);
        node.dropped = true;
        for (std::size_t i = first; i < frame.pending.size(); ++i)
            frame.pending[i].node->name = frame.pending[i].name;
    }

    // A dropped listing, read again as the sequential walk would read it.
    void ListAgain(Frame& frame) {
        if (const SystemError error = chain_.Innermost().List(frame.node->listing))
            ListingFailed(error, frame.path, pass_.report);
    }

    // The scan's node of the subdirectory at `index` of the listing, named `name` there;
    // none for one the scan did not meet. `next` is where the search goes on in the node's
    // children, which are in the order the scan listed them.
    Node* ChildAt(Node& node, std::size_t index, std::string_view name, std::size_t& next) {
        auto& children = node.children;
        if (!node.dropped) {
            while (next < children.size() && children[next].first < index)
                ++next;
            return next < children.size() && children[next].first == index ? children[next].second
                                                                           : nullptr;
        }
        // Listed again, most likely in the same order; else found by name.
        if (next < children.size() && children[next].second->name == name)
            return children[next++].second;
        if (byName_.empty())
            for (const auto& child : children)
                byName_.emplace(child.second->name, child.second);
        const auto found = byName_.find(name);
        return found != byName_.end() ? found->second : nullptr;
    }

    // The sequential walk's steps at each entry, in listing order.
    void Rename(Frame& frame) {
        Node& node = *frame.node;
        if (node.dropped)
            ListAgain(frame);
        const Listing& listing = node.listing;
        WalkReport* report = pass_.report;
        if (report != nullptr)
            report->Examined(frame.path, listing.Size());
        taken_.Reset();
        byName_.clear();
        std::size_t next = 0;
        for (std::size_t i = 0; i < listing.Size(); ++i) {
            const DirectoryEntry entry = listing[i];
            Node* child = MayEverEnter(entry) ? ChildAt(node, i, entry.name, next) : nullptr;
            std::string_view name = entry.name;
            if (MayRename(entry, pass_.noRename)) {
                const std::string_view newName = renamer_.Rename(
                    chain_.Innermost(), frame.path, listing, i, taken_, pass_.noRename);
                if (!newName.empty())
                    name = newName;
            }
            if (MayEnter(entry, name, pass_.noEnter) && child != nullptr && !child->skipped)
                frame.pending.push_back({std::string(name), child});
        }
        Release(node.listing);
        byName_.clear();
    }

    Pass& pass_;
    DirectoryChain chain_;
    std::vector<Frame> frames_;
    TakenNames taken_;
    EntryRenamer renamer_;
    std::unordered_map<std::string_view, Node*> byName_;  // of a directory listed again
};

// What a pass needs beyond its threads' share.
struct PassSetup {
    Directory& topDirectory;
    const std::string& top;  // as the walk writes it
    Node* topNode;
    std::size_t jobs;
    Budget& budget;  // of both passes: the scan keeps directories open for the renames
    std::size_t reserve;
    ListingRoom& room;
};

// Runs one pass over the tree on new threads, `workers`. False when it cannot start: the
// threads cannot be told of signals. `error` is the first error a thread met.
bool RunPass(const PassSetup& setup, bool scan, bool noRename, bool noEnter, WalkReport* report,
             std::deque<Worker>& workers, std::exception_ptr& error) {
    WorkerSignals signals;
    if (!signals.Ready())
        return false;
    Pool pool(signals);
    Met met;
    Pass pass{scan, noRename, noEnter, report, pool, setup.budget, setup.reserve, met, setup.room};
    for (std::size_t i = 0; i < setup.jobs; ++i)
        workers.emplace_back(pass);
    pool.Push({nullptr, &setup.topDirectory, setup.topNode, setup.top});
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

bool HasSubdirectoryToEnter(const Listing& listing) {
    for (std::size_t i = 0; i < listing.Size(); ++i)
        if (MayEverEnter(listing[i]))
            return true;
    return false;
}

}  // namespace

std::size_t DefaultJobs(Directory& top) {
    if (top.Remote())
        return kRemoteJobs;
    return std::clamp<std::size_t>(AvailableCores(), 1, kMostJobs);
}

WalkMode ProcessDirectoryInParallel(std::unique_ptr<Directory> topDirectory, std::string_view path,
                                    WalkHost& host, FileSystem& fileSystem, WalkReport* report,
                                    std::size_t jobs) {
    const bool noRename = host.DoNotRenameSubdirectories();
    const bool noEnter = host.DoNotEnterSubdirectories();
    if (jobs == 1 || noEnter || !fileSystem.WalksOnThreads()) {
        ProcessDirectory(std::move(topDirectory), path, host, fileSystem, report);
        return WalkMode::Sequential;
    }
    std::deque<Node> topNodes(1);
    Node& topNode = topNodes.front();
    std::deque<Worker> scanners, renamers;
    // The top is listed once, here, for the walk that follows, whichever it is.
    const auto sequential = [&] {
        scanners.clear();  // what the scan kept
        Listing listing = std::move(topNode.listing);
        ProcessDirectory(std::move(topDirectory), path, host, fileSystem, report,
                         topNode.listed ? &listing : nullptr);
        return WalkMode::Sequential;
    };
    // Threads cost more than a directory with nothing to enter takes to walk. One that
    // cannot be listed whole is the sequential walk's to report.
    topNode.listed = !topDirectory->List(topNode.listing);
    if (!topNode.listed || !HasSubdirectoryToEnter(topNode.listing))
        return sequential();
    if (jobs == 0)
        jobs = DefaultJobs(*topDirectory);
    if (jobs == 1)
        return sequential();
    // Each thread keeps the first directory of its chain, and may hold one descriptor more
    // for a moment: a listing's, or a directory's taken back while its subdirectory's is
    // still open; and the signals take two.
    const std::size_t budget = fileSystem.DescriptorBudget();
    Budget units(budget > 2 * jobs + 3 ? budget - 2 * jobs - 3 : 0);  // the top holds one

    host.DisableStartButton();
    const std::string top(WithoutTrailingSeparators(path));
    const std::size_t free = budget > 2 * jobs + 3 ? budget - 2 * jobs - 3 : 0;
    const std::size_t reserve = std::max(free > kMostKept ? free - kMostKept : 0, 4 * jobs + 16);
    ListingRoom room(kMostListed);
    const PassSetup setup{*topDirectory, top, &topNode, jobs, units, reserve, room};
    std::exception_ptr error;
    // The sequential walk fails as it would where the scan could not start or failed.
    if (!RunPass(setup, true, noRename, noEnter, report, scanners, error) || error)
        return sequential();
    if (report != nullptr && report->Journal() != nullptr)
        report->Journal()->Begin(top);
    if (!RunPass(setup, false, noRename, noEnter, report, renamers, error))
        return sequential();  // nothing renamed yet
    if (error)
        std::rethrow_exception(error);
    host.EnableStartButton();
    host.ShowOnStartButton(kStartCaption);
    return WalkMode::Parallel;
}

WalkMode ProcessDirectoryInParallel(std::string_view path, WalkHost& host, FileSystem& fileSystem,
                                    WalkReport* report, std::size_t jobs) {
    std::unique_ptr<Directory> top;
    try {
        top = OpenTop(path, fileSystem);
    } catch (...) {
        host.DisableStartButton();  // as the sequential walk leaves it
        throw;
    }
    return ProcessDirectoryInParallel(std::move(top), path, host, fileSystem, report, jobs);
}

}  // namespace kalvix
