#include "HeadlessHost.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "InOutError.h"
#include "PosixErrors.h"
#include "ProcessDirectory.h"

namespace kalvix {

HeadlessHost::HeadlessHost(FileSystem& fileSystem, WalkReport* report)
    : fileSystem_(fileSystem), report_(report), startCaption_(kStartCaption) {}

// Without a drive selector there is nothing to select: the directory's own entry
// below reaches its volume through the same path.
void HeadlessHost::SelectDriveOf(const std::string&) {}

void HeadlessHost::SelectDirectory(const std::string& directory) {
    if (directory.empty() || directory == directory_)
        return;
    if (const SystemError error = MakeCurrent(fileSystem_, directory))
        throw EInOutError(error.code, directory);
    // The selected directory is the current directory as the system reports it.
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr)
        throw EInOutError(SystemErrorCodeFromErrno(errno), directory);
    directory_ = buffer;
}

void HeadlessHost::ClickStart() {
    ProcessDirectory(directory_, *this, fileSystem_, report_);
}

}  // namespace kalvix
