/*
 * Passes entering and listing on to the given FileSystem, but asks the process itself through
 * POSIX calls for its current directory and for whether a path is a directory.
 */
#include "DirectoryAccess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "PosixErrors.h"

namespace kalvix {

int PosixDirectoryAccess::MakeCurrent(const std::string& directory) {
    return kalvix::MakeCurrent(fileSystem_, directory).code;
}

int PosixDirectoryAccess::CurrentDirectory(std::string& out) {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr)
        return SystemErrorCodeFromErrno(errno);
    out = buffer;
    return 0;
}

bool PosixDirectoryAccess::IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void PosixDirectoryAccess::List(const std::string& directory, Listing& out) {
    // Cleared before the open, so a directory that cannot be opened gives an empty listing, not
    // stale entries.
    out.Clear();
    if (const Opened opened = fileSystem_.Open(directory); opened.directory)
        opened.directory->List(out);
}

}  // namespace kalvix
