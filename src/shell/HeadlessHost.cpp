#include "HeadlessHost.h"

#include "InOutError.h"
#include "ParallelWalk.h"
#include "PathRules.h"
#include "ProcessDirectory.h"

namespace kalvix {

HeadlessHost::HeadlessHost(FileSystem& fileSystem, WalkReport* report, std::size_t jobs)
    : fileSystem_(fileSystem),
      report_(report),
      jobs_(jobs == 0 ? DefaultJobs() : jobs),
      directory_(kFirstRoot),
      startCaption_(kStartCaption) {}

// Without a drive selector there is nothing to select: the directory's own entry
// below reaches its volume through the same path.
void HeadlessHost::SelectDriveOf(const std::string&) {}

void HeadlessHost::SelectDirectory(const std::string& directory) {
    if (directory.empty() || SamePath(directory, directory_))
        return;
    if (const SystemError error = MakeCurrent(fileSystem_, directory))
        throw EInOutError(error.code, directory);
    // The selected directory is the current directory as the system reports it.
    std::string current;
    if (const SystemError error = fileSystem_.CurrentDirectory(current))
        throw EInOutError(error.code, directory);
    directory_ = std::move(current);
}

void HeadlessHost::ClickStart() {
    ProcessDirectoryInParallel(directory_, *this, fileSystem_, report_, jobs_);
}

}  // namespace kalvix
