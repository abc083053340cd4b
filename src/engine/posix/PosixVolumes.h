// The mounted volumes of Linux as the drive selector lists them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "FileSystem.h"

namespace kalvix {

// A mount that a desktop shows the user, as DesktopMounts finds it.
struct DesktopMount {
    std::string mountPoint;
    std::string source;  // the device, as "/dev/sda1", or "server:/export"
    bool operator==(const DesktopMount&) const = default;
};

// The mounts a desktop shows, in the order of `mountinfo` (the text of
// /proc/self/mountinfo): the root; file systems on block devices; network file systems;
// FUSE mounts of `user`. Left out are the kernel's and the system's own trees (/proc,
// /sys, /dev, /run but for /run/media, /snap, /boot), mounts that `fstab` (the text of
// /etc/fstab) marks x-gvfs-hide, mounts covered by a later mount at the same point, and
// bind mounts of a directory that a mount already listed reaches.
std::vector<DesktopMount> DesktopMounts(std::string_view mountinfo, std::string_view fstab,
                                        unsigned user);

// The mounts DesktopMounts finds on this system for this user, each named by the label of
// its file system where it has one.
std::vector<Volume> MountedVolumes();

}  // namespace kalvix
