/*
 * Works out which mounted file systems to offer as volumes and what each is labelled.
 * DesktopMounts works on text alone: it parses the mount table, drops covered mounts, then hidden
 * and system ones, and last those whose files another remaining mount reaches. That order matters,
 * since each step judges only what the one before it left. MountedVolumes feeds it the live tables
 * and the user's ID, then joins the labels by the real path of the device.
 */
#include "PosixVolumes.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

#include "PathRules.h"

namespace kalvix {
namespace {

// The trees of the kernel and of the system, which a user never means; a removable medium
// is mounted below /run/media on some systems.
constexpr std::string_view kSystemTrees[] = {"/proc", "/sys",     "/dev",           "/run",
                                             "/snap", "/boot",    "/var/run",       "/var/lock",
                                             "/tmp",  "/var/tmp", "/var/lib/docker"};
constexpr std::string_view kRemovableMedia = "/run/media";

constexpr std::string_view kNetworkTypes[] = {"nfs",  "nfs4", "cifs",  "smb3",      "smbfs",
                                              "ceph", "afs",  "ncpfs", "glusterfs", "9p"};

// The removable media are asked about first because /run is itself a system tree: a stick at
// /run/media/u/STICK would otherwise be dropped with it.
bool InSystemTree(std::string_view path) {
    if (RootHoldsPath(kRemovableMedia, path))
        return false;
    for (const std::string_view tree : kSystemTrees)
        if (RootHoldsPath(tree, path))
            return true;
    return false;
}

// The mount table writes a blank, a tab, a line break and a backslash in octal: "\040".
std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A first digit of at most 3 keeps the value within a byte: "\377" is 3*64 + 7*8 + 7 =
        // 255, and "\040" is 4*8 = 32, a blank. A backslash without three such digits after it is
        // copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
            text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
            out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                            (text[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// The words are views into `line`, so its text must outlive them. A run of blanks and tabs
// separates once and yields no empty word.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos)
            break;
        const std::size_t stop = std::min(line.find_first_of(" \t", start), line.size());
        words.push_back(line.substr(start, stop - start));
        at = stop;
    }
    return words;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines.push_back(text.substr(0, end));
        // The last line may lack its line break; then `end` is the size already, and without the
        // min the prefix removed would be one longer than the text. "a\nb\n" gives two lines, with
        // no empty one after them.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// Compares whole options between commas, so a longer option that merely contains `wanted` does not
// count.
bool HasOption(std::string_view options, std::string_view wanted) {
    while (!options.empty()) {
        const std::size_t end = std::min(options.find(','), options.size());
        if (options.substr(0, end) == wanted)
            return true;
        options.remove_prefix(std::min(end + 1, options.size()));
    }
    return false;
}

// The value of option `name=` in `options`, or nothing.
std::optional<std::string_view> OptionValue(std::string_view options, std::string_view name) {
    while (!options.empty()) {
        const std::size_t end = std::min(options.find(','), options.size());
        const std::string_view option = options.substr(0, end);
        // The size is compared first, so that the index of '=' lies inside the option. With
        // "user_id=1000,group_id=1000", the name "user_id" gives "1000".
        if (option.size() > name.size() && option.starts_with(name) && option[name.size()] == '=')
            return option.substr(name.size() + 1);
        options.remove_prefix(std::min(end + 1, options.size()));
    }
    return std::nullopt;
}

// The mount points that /etc/fstab marks hidden from the desktop.
std::vector<std::string> HiddenMountPoints(std::string_view fstab) {
    std::vector<std::string> hidden;
    for (const std::string_view line : Lines(fstab)) {
        const std::vector<std::string_view> words = Words(line);
        // The second field is the mount point and the fourth the options. The mount point is
        // unescaped as those of the mount table are, or one with a blank in it would never compare
        // equal.
        if (words.size() >= 4 && !words[0].starts_with('#') && HasOption(words[3], "x-gvfs-hide"))
            hidden.push_back(Unescape(words[1]));
    }
    return hidden;
}

// One line of /proc/self/mountinfo.
struct MountLine {
    std::string device;  // major:minor
    std::string root;    // the directory of the file system that is mounted
    std::string mountPoint;
    std::string type;
    std::string source;
    std::string superOptions;
};

std::optional<MountLine> ParseMountLine(std::string_view line) {
    const std::vector<std::string_view> words = Words(line);
    // ID, parent, major:minor, root, mount point, options, optional fields..., "-", type,
    // source, super options.
    const auto separator = std::find(words.begin(), words.end(), std::string_view("-"));
    // The number of optional fields varies, so the type and source are found from the "-", not
    // from the start. In "36 35 8:1 / /data rw shared:1 - ext4 /dev/sda1 rw" it is word 7, with
    // the type at 8 and the source at 9. A line with fewer than six words before it, or without a
    // type and a source after it, is skipped.
    if (words.size() < 6 || separator == words.end() || words.end() - separator < 3 ||
        separator - words.begin() < 6)
        return std::nullopt;
    return MountLine{std::string(words[2]),
                     Unescape(words[3]),
                     Unescape(words[4]),
                     Unescape(separator[1]),
                     Unescape(separator[2]),
                     separator + 3 < words.end() ? std::string(separator[3]) : std::string()};
}

// The order of the tests decides. The root is shown whatever its source; a system tree is refused
// before the device test, so /boot on a disk stays out. Network mounts are known by type, as their
// source is no device, and a FUSE mount is shown only to the user whose ID its `user_id` option
// gives.
bool Shown(const MountLine& mount, unsigned user) {
    if (mount.mountPoint == kFirstRoot)
        return true;
    if (InSystemTree(mount.mountPoint))
        return false;
    if (mount.source.starts_with("/dev/"))
        return true;
    for (const std::string_view type : kNetworkTypes)
        if (mount.type == type)
            return true;
    if (mount.type == "fuse" || mount.type.starts_with("fuse.")) {
        const auto owner = OptionValue(mount.superOptions, "user_id");
        return owner && *owner == std::to_string(user);
    }
    return false;
}

}  // namespace

std::vector<DesktopMount> DesktopMounts(std::string_view mountinfo, std::string_view fstab,
                                        unsigned user) {
    std::vector<MountLine> mounts;
    for (const std::string_view line : Lines(mountinfo))
        if (std::optional<MountLine> mount = ParseMountLine(line))
            mounts.push_back(std::move(*mount));
    // A mount covered by a later one at the same point shows nothing of its own.
    for (std::size_t i = 0; i < mounts.size(); ++i)
        for (std::size_t j = i + 1; j < mounts.size(); ++j)
            if (mounts[j].mountPoint == mounts[i].mountPoint)
                mounts[i].mountPoint.clear();
    // Covered mounts were blanked before this filter because a mount that is itself not shown
    // still covers the one beneath it. Filtering before the bind mount check in turn keeps a
    // hidden mount from displacing a visible one.
    const std::vector<std::string> hidden = HiddenMountPoints(fstab);
    std::erase_if(mounts, [&](const MountLine& mount) {
        return mount.mountPoint.empty() || !Shown(mount, user) ||
               (mount.mountPoint != kFirstRoot &&
                std::find(hidden.begin(), hidden.end(), mount.mountPoint) != hidden.end());
    });
    // A bind mount reaches what a mount of the same file system with a root above its own
    // reaches already: the first such mount is kept, the root always.
    std::vector<DesktopMount> shown;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const MountLine& mount = mounts[i];
        // With device 8:1 mounted from "/" at /data and from "/music" at /srv/music, the first
        // reaches the second, which is dropped.
        const auto reaches = [&](const MountLine& other) {
            return other.device == mount.device && RootHoldsPath(other.root, mount.root);
        };
        bool reached = false;
        for (std::size_t j = 0; j < mounts.size() && !reached; ++j) {
            if (j == i || !reaches(mounts[j]) || mount.mountPoint == kFirstRoot)
                continue;
            // Of two mounts of the same directory, the root or else the first is kept.
            const bool same = mounts[j].root == mount.root;
            // Two mounts of the same directory reach each other; without the `j < i` tie-break
            // both would be dropped.
            reached = !same || mounts[j].mountPoint == kFirstRoot || j < i;
        }
        if (!reached)
            shown.push_back({mount.mountPoint, mount.source});
    }
    return shown;
}

namespace {

// Empty when the path cannot be resolved. realpath allocates the result itself, so it is released
// with free.
std::string RealPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                           &std::free);
    return real ? std::string(real.get()) : std::string();
}

// udev writes a label's blanks and other awkward bytes as \xHH.
std::string DecodeLabel(std::string_view text) {
    std::string label;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const std::string hex(text.substr(i + 2, 2));
            char* end = nullptr;
            const long byte = std::strtol(hex.c_str(), &end, 16);
            // Both characters must have been read as hex digits: "\x20" becomes a blank, while
            // "\x2g" is left as it stands.
            if (end == hex.c_str() + 2) {
                label.push_back(static_cast<char>(byte));
                i += 3;
                continue;
            }
        }
        label.push_back(text[i]);
    }
    return label;
}

// The label of each labelled device, by the device's real path.
std::map<std::string, std::string> Labels() {
    std::map<std::string, std::string> labels;
    constexpr char kByLabel[] = "/dev/disk/by-label";
    DIR* directory = opendir(kByLabel);
    if (directory == nullptr)
        return labels;
    // The entries are links named after the labels. Resolving them gives the device itself, the
    // same key that a mount's source gives once resolved, even if the mount table names it by
    // another link.
    while (const dirent* entry = readdir(directory))
        if (entry->d_name[0] != '.')
            labels.emplace(RealPath(ChildPath(kByLabel, entry->d_name)),
                           DecodeLabel(entry->d_name));
    closedir(directory);
    return labels;
}

}  // namespace

// Reads to the end rather than by size, since files under /proc report a size of 0. A file that
// cannot be opened gives an empty text, so without an fstab no mount counts as hidden.
std::string FileText(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<Volume> MountedVolumes() {
    const std::map<std::string, std::string> labels = Labels();
    std::vector<Volume> volumes;
    for (DesktopMount& mount :
         DesktopMounts(FileText("/proc/self/mountinfo"), FileText("/etc/fstab"), getuid())) {
        // Only a source under /dev/ is resolved and looked up; any other volume, or a device
        // without a label, gets an empty label.
        const auto label =
            mount.source.starts_with("/dev/") ? labels.find(RealPath(mount.source)) : labels.end();
        volumes.push_back(
            {std::move(mount.mountPoint), label == labels.end() ? std::string() : label->second});
    }
    return volumes;
}

}  // namespace kalvix
