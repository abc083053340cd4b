#include "HeadlessHost.h"

#include "ParallelWalk.h"
#include "PathRules.h"
#include "ProcessDirectory.h"

namespace kalvix {

HeadlessHost::HeadlessHost(FileSystem& fileSystem, WalkReport* report, std::size_t jobs)
    : fileSystem_(fileSystem),
      report_(report),
      jobs_(jobs),
      directory_(kFirstRoot),
      startCaption_(kStartCaption) {}

// Without a drive selector there is nothing to select: the directory's own entry
// below reaches its volume through the same path.
void HeadlessHost::SelectDriveOf(const std::string&) {}

// The directory as it was given, relative or not: the walk goes by the open directory and
// writes its paths from this one. The process's current directory stays where it is.
void HeadlessHost::SelectDirectory(const std::string& directory,
                                   std::unique_ptr<kalvix::Directory> opened) {
    directory_ = directory;
    opened_ = std::move(opened);
    selected_ = true;
}

void HeadlessHost::ClickStart() {
    started_ = true;
    if (!opened_) {
        ProcessDirectoryInParallel(directory_, *this, fileSystem_, report_, jobs_);
        return;
    }
    ProcessDirectoryInParallel(std::move(opened_), directory_, *this, fileSystem_, report_, jobs_);
}

FailedRun HeadlessHost::Failed(std::exception_ptr error, const std::string& startDirectory) const {
    FailedRun run{options_, {}, started_, std::move(error)};
    if (selected_)
        run.directory = ResolvePath(directory_, startDirectory);
    return run;
}

}  // namespace kalvix
