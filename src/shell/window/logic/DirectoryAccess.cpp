#include "DirectoryAccess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "InOutError.h"

namespace kalvix {
namespace {

std::string WithSeparator(const std::string& directory) {
    return directory.ends_with(kPathSeparator) ? directory : directory + kPathSeparator;
}

}  // namespace

int PosixDirectoryAccess::MakeCurrent(const std::string& directory) {
    return fileSystem_.MakeCurrent(WithSeparator(directory));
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
    fileSystem_.List(WithSeparator(directory), out);
}

}  // namespace kalvix
