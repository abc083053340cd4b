// How paths are written on this platform: the separator, what is absolute, how a root
// is written and whether letter case tells two paths apart. Every part of the program
// asks here rather than knowing the rules itself.
#pragma once

#include <string>
#include <string_view>

namespace kalvix {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The root of the system's first volume: "/", or "C:\" on Windows.
extern const char* const kFirstRoot;

// True for a character that ends a path component: "/", and on Windows "\" as well.
bool IsPathSeparator(char c);

// True for a full path: "/x" on Linux, "X:\x" on Windows.
bool IsAbsolutePath(std::string_view path);

// `path` without its trailing separators: how the walk carries a directory's path, so
// that "a/", "a//" and "a" are one directory and its entries "a/x"; the root's is empty.
inline std::string_view WithoutTrailingSeparators(std::string_view path) {
    while (!path.empty() && IsPathSeparator(path.back()))
        path.remove_suffix(1);
    return path;
}

// The path of a directory written without its trailing separator, as the walk carries
// it, in the form that names the directory: the root's empty path is "/", and "C:" is
// "C:\" (alone, "C:" names the drive's current directory).
std::string DirectoryPath(std::string_view withoutSeparator);

// `name` in `directory`, with one separator between them.
std::string ChildPath(std::string_view directory, std::string_view name);

// The last component of `path`.
std::string_view LastComponent(std::string_view path);

// True when `a` and `b` are the same path as the system compares paths: exactly on
// Linux, with letter case ignored on Windows.
bool SamePath(std::string_view a, std::string_view b);

// True when `root` is `path` itself or one of its leading components ("/home" holds
// "/home/ann" but not "/homer"; "C:\" holds "c:\x").
bool RootHoldsPath(std::string_view root, std::string_view path);

// What to make current to enter the volume at `root` where the system keeps it: the
// root itself on Linux, which keeps no current directory a volume; "X:" on Windows,
// which enters the drive's own current directory.
std::string VolumeEntry(std::string_view root);

// The full path that `argument`, as a user typed it, names when read against
// `startDirectory` (the working directory the program was started in, empty when it is
// not known). Empty when the argument names no path that can be read that way.
std::string ResolvePath(std::string_view argument, std::string_view startDirectory);

}  // namespace kalvix
