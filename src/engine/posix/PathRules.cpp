/*
 * Works on paths as text, with "/" as the separator; the disk is not asked, and "..", "." and
 * links are not resolved.
 */
#include "PathRules.h"

namespace kalvix {

const char* const kFirstRoot = "/";

bool IsPathSeparator(char c) {
    return c == '/';
}

bool IsAbsolutePath(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::string DirectoryPath(std::string_view withoutSeparator) {
    return withoutSeparator.empty() ? std::string(kFirstRoot) : std::string(withoutSeparator);
}

std::string ChildPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

std::string_view LastComponent(std::string_view path) {
    // Without a "/" the search gives npos, and npos + 1 wraps to 0, so the whole path is returned.
    // A path ending in "/" gives an empty name.
    return path.substr(path.find_last_of('/') + 1);
}

bool SamePath(std::string_view a, std::string_view b) {
    return a == b;
}

bool RootHoldsPath(std::string_view root, std::string_view path) {
    if (root.empty() || !path.starts_with(root))
        return false;
    // The root "/mnt/a" holds "/mnt/a" and "/mnt/a/b" but not "/mnt/ab", where the match stops
    // inside a name.
    return root.back() == '/' || path.size() == root.size() || path[root.size()] == '/';
}

std::string VolumeEntry(std::string_view root) {
    return std::string(root);
}

std::string ResolvePath(std::string_view argument, std::string_view startDirectory) {
    if (IsAbsolutePath(argument))
        return std::string(argument);
    // Read against anything else, the path would name some other directory.
    if (argument.empty() || startDirectory.empty())
        return {};
    return ChildPath(startDirectory, argument);
}

}  // namespace kalvix
