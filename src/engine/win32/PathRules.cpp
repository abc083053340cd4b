#include "PathRules.h"

#include "NameCase.h"

namespace kalvix {
namespace {

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "X:" at the start of `path`.
bool HasDrive(std::string_view path) {
    return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

// Either separator, and letters in either case.
std::string Normalised(std::string_view path) {
    std::string folded = FoldCase(path);
    for (char& c : folded)
        if (c == '/')
            c = '\\';
    return folded;
}

bool SameDrive(std::string_view a, std::string_view b) {
    return HasDrive(a) && HasDrive(b) && (a[0] | 0x20) == (b[0] | 0x20);
}

}  // namespace

const char* const kFirstRoot = "C:\\";

bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsAbsolutePath(std::string_view path) {
    return HasDrive(path) && path.size() >= 3 && IsPathSeparator(path[2]);
}

std::string DirectoryPath(std::string_view withoutSeparator) {
    std::string path(withoutSeparator);
    if (path.size() == 2 && HasDrive(path))
        path.push_back('\\');
    return path;
}

std::string ChildPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (path.empty() || !IsPathSeparator(path.back()))
        path.push_back('\\');
    path.append(name);
    return path;
}

std::string_view LastComponent(std::string_view path) {
    return path.substr(path.find_last_of("\\/") + 1);
}

bool SamePath(std::string_view a, std::string_view b) {
    return a.size() == b.size() && Normalised(a) == Normalised(b);
}

bool RootHoldsPath(std::string_view root, std::string_view path) {
    if (root.empty() || path.size() < root.size() || !SamePath(root, path.substr(0, root.size())))
        return false;
    return IsPathSeparator(root.back()) || path.size() == root.size() ||
           IsPathSeparator(path[root.size()]);
}

std::string VolumeEntry(std::string_view root) {
    return std::string(root.substr(0, 2));
}

std::string ResolvePath(std::string_view argument, std::string_view startDirectory) {
    if (IsAbsolutePath(argument))
        return std::string(argument);
    if (argument.empty() || !IsAbsolutePath(startDirectory))
        return {};
    // A network path holds no drive to select.
    if (argument.size() >= 2 && IsPathSeparator(argument[0]) && IsPathSeparator(argument[1]))
        return {};
    // "\x", from the root of the start's drive.
    if (IsPathSeparator(argument[0]))
        return std::string(startDirectory.substr(0, 2)).append(argument);
    // "X:x" is read against the drive's own current directory, which is known only for
    // the drive the program was started on.
    if (HasDrive(argument)) {
        if (!SameDrive(argument, startDirectory))
            return {};
        argument.remove_prefix(2);
        if (argument.empty())
            return std::string(startDirectory);
    }
    return ChildPath(startDirectory, argument);
}

}  // namespace kalvix
