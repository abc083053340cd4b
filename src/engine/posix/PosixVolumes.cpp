#include "PosixVolumes.h"

#include <dirent.h>
#include <mntent.h>
#include <sys/statvfs.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>

#include "PathRules.h"

namespace kalvix {
namespace {

// Mounts a user never means: the kernel's own trees, and the run-time directories that
// older systems bind to /run.
constexpr std::string_view kSpecialTrees[] = {"/dev", "/proc", "/sys", "/var/run", "/var/lock"};

bool IsSpecial(const mntent& mount) {
    for (const std::string_view tree : kSpecialTrees)
        if (RootHoldsPath(tree, mount.mnt_dir))
            return true;
    return std::string_view(mount.mnt_type) == "rootfs";
}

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
    while (const dirent* entry = readdir(directory))
        if (entry->d_name[0] != '.')
            labels.emplace(RealPath(ChildPath(kByLabel, entry->d_name)),
                           DecodeLabel(entry->d_name));
    closedir(directory);
    return labels;
}

}  // namespace

std::vector<Volume> MountedVolumes() {
    std::vector<Volume> volumes;
    FILE* mounts = setmntent("/proc/self/mounts", "r");
    if (mounts == nullptr)
        return volumes;
    const std::map<std::string, std::string> labels = Labels();
    mntent entry{};
    char buffer[4 * PATH_MAX];
    while (getmntent_r(mounts, &entry, buffer, sizeof buffer) != nullptr) {
        if (IsSpecial(entry))
            continue;
        // Ready when it answers; a file system of no size is a pseudo one, but the root.
        struct statvfs st;
        const std::string root = entry.mnt_dir;
        if (statvfs(root.c_str(), &st) != 0 || (st.f_blocks == 0 && root != kFirstRoot))
            continue;
        const auto label = labels.find(RealPath(entry.mnt_fsname));
        volumes.push_back({root, label == labels.end() ? std::string() : label->second});
    }
    endmntent(mounts);
    return volumes;
}

}  // namespace kalvix
