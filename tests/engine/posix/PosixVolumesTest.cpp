// The volumes a desktop shows, from the mount table's text, and from this system's own.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BindMounts.h"
#include "PosixVolumes.h"
#include "TempTree.h"

namespace kalvix {
namespace {

// A line of /proc/self/mountinfo for `device` (major:minor) with `root` at `point`.
std::string Line(int id, const std::string& device, const std::string& root,
                 const std::string& point, const std::string& type, const std::string& source,
                 const std::string& superOptions = "rw") {
    // The parent id, mount options and the shared:1 field are the same in every line, so rows
    // differ only by the arguments. The lone hyphen ends the optional fields; a reader has to find
    // it before it can take the type, the source and the super options, which hold a FUSE mount's
    // user_id.
    return std::to_string(id) + " 1 " + device + " " + root + " " + point +
           " rw,relatime shared:1 - " + type + " " + source + " " + superOptions + "\n";
}

// A row needs only a name, a table and the expected points; fstab then is empty and the user is
// 1000. That user decides which FUSE mounts count: with 1000, the sshfs mount with user_id=1000 is
// shown and the one with 1001 is not.
struct MountCase {
    const char* name;
    std::string mountinfo;
    std::vector<std::string> shown;  // the mount points, in order
    std::string fstab = "";
    unsigned user = 1000;
};

TEST(DesktopMounts, TheVolumesADesktopShows) {
    // Device 8:1 with root "/" is what later rows build on: another line for 8:1 is a bind mount
    // of something this volume already reaches, whatever its mount point.
    const std::string root = Line(28, "8:1", "/", "/", "ext4", "/dev/sda1");
    // Device and root together decide what is a repeat. On 8:33, "/" is listed at /mnt/data, so
    // "/" again and "/photos" are dropped. On 0:30, "/@" does not hold "/@home", so both are
    // shown. "/EFI" of 8:3 is shown at /mnt/efi because the mount holding it, /boot/efi, is itself
    // not listed. For two mounts at one point the later line counts: tmpfs over vfat hides
    // /mnt/usb, while ext4 over tmpfs shows /mnt/disk. The escape \040 is octal for 32, a blank.
    const MountCase cases[] = {
        {"the root alone", root, {"/"}},
        {"the kernel's and the system's trees",
         root + Line(22, "0:21", "/", "/proc", "proc", "proc") +
             Line(23, "0:22", "/", "/sys", "sysfs", "sysfs") +
             Line(24, "0:6", "/", "/dev", "devtmpfs", "devtmpfs") +
             Line(25, "0:23", "/", "/run", "tmpfs", "tmpfs") +
             Line(26, "0:24", "/", "/run/netns", "tmpfs", "tmpfs") +
             Line(27, "7:0", "/", "/snap/core/123", "squashfs", "/dev/loop0") +
             Line(29, "8:2", "/", "/boot", "ext4", "/dev/sda2") +
             Line(30, "8:3", "/", "/boot/efi", "vfat", "/dev/sda3") +
             Line(31, "0:40", "/", "/var/lib/docker/overlay2/ab/merged", "overlay", "overlay") +
             Line(32, "0:41", "/", "/mnt/sandbox/tools", "tmpfs", "tools_unavailable") +
             Line(33, "0:42", "/", "/run/user/1000/doc", "fuse.portal", "portal",
                  "rw,user_id=1000,group_id=1000"),
         {"/"}},
        {"block devices, a removable medium and a name with a blank",
         root + Line(40, "8:17", "/", "/run/media/user/USB", "vfat", "/dev/sdb1") +
             Line(41, "8:33", "/", "/mnt/My\\040Disk", "ext4", "/dev/sdc1") +
             Line(42, "8:49", "/", "/media/cdrom", "iso9660", "/dev/sr0"),
         {"/", "/run/media/user/USB", "/mnt/My Disk", "/media/cdrom"}},
        {"network mounts and the user's FUSE mounts",
         root + Line(50, "0:50", "/", "/mnt/nas", "nfs4", "server:/export") +
             Line(51, "0:51", "/", "/mnt/share", "cifs", "//server/share") +
             Line(52, "0:52", "/", "/home/user/remote", "fuse.sshfs",
                  "user@host:", "rw,user_id=1000,group_id=1000") +
             Line(53, "0:53", "/", "/home/other/remote", "fuse.sshfs",
                  "other@host:", "rw,user_id=1001,group_id=1001") +
             Line(54, "0:54", "/", "/mnt/ram", "tmpfs", "tmpfs"),
         {"/", "/mnt/nas", "/mnt/share", "/home/user/remote"}},
        {"root's own FUSE mounts for root",
         root + Line(55, "0:55", "/", "/mnt/archive", "fuse.archivemount", "archive.tar",
                     "rw,user_id=0,group_id=0"),
         {"/", "/mnt/archive"},
         "",
         0},
        {"marked hidden in fstab",
         root + Line(60, "8:65", "/", "/mnt/hidden", "ext4", "/dev/sde1") +
             Line(61, "8:81", "/", "/mnt/shown", "ext4", "/dev/sdf1"),
         {"/", "/mnt/shown"},
         "# <file system> <mount point> <type> <options> <dump> <pass>\n"
         "UUID=1234 /mnt/hidden ext4 defaults,x-gvfs-hide 0 2\n"
         "UUID=5678 /mnt/shown ext4 defaults,x-gvfs-show 0 2\n"},
        {"bind mounts of what a listed volume reaches",
         root + Line(70, "8:1", "/home/user/share", "/srv/share", "ext4", "/dev/sda1") +
             Line(71, "8:33", "/", "/mnt/data", "ext4", "/dev/sdc1") +
             Line(72, "8:33", "/", "/mnt/again", "ext4", "/dev/sdc1") +
             Line(73, "8:33", "/photos", "/home/user/photos", "ext4", "/dev/sdc1"),
         {"/", "/mnt/data"}},
        {"subvolumes and binds of what no listed volume reaches",
         Line(80, "0:30", "/@", "/", "btrfs", "/dev/sda2") +
             Line(81, "0:30", "/@home", "/home", "btrfs", "/dev/sda2") +
             Line(82, "8:3", "/", "/boot/efi", "vfat", "/dev/sda3") +
             Line(83, "8:3", "/EFI", "/mnt/efi", "vfat", "/dev/sda3"),
         {"/", "/home", "/mnt/efi"}},
        {"a mount covered by a later one at the same point",
         root + Line(90, "8:97", "/", "/mnt/usb", "vfat", "/dev/sdg1") +
             Line(91, "0:91", "/", "/mnt/usb", "tmpfs", "tmpfs") +
             Line(92, "8:113", "/", "/mnt/disk", "tmpfs", "tmpfs") +
             Line(93, "8:114", "/", "/mnt/disk", "ext4", "/dev/sdh2"),
         {"/", "/mnt/disk"}},
        {"lines that are not mounts", root + "garbage\n\n12 1 8:1 / /x rw\n", {"/"}},
    };
    // The vectors are compared whole, so a missing mount, an extra one or a changed order each
    // fail the row, and the row's name tells which it was.
    for (const MountCase& c : cases) {
        std::vector<std::string> shown;
        for (const DesktopMount& mount : DesktopMounts(c.mountinfo, c.fstab, c.user))
            shown.push_back(mount.mountPoint);
        EXPECT_EQ(shown, c.shown) << c.name;
    }
    // The table above looks at mount points only; this checks that each mount also carries its
    // source, the device for a disk and server:path for NFS.
    const auto mounts =
        DesktopMounts(root + Line(50, "0:50", "/", "/mnt/nas", "nfs", "nas:/x"), "", 1000);
    EXPECT_EQ(mounts, (std::vector<DesktopMount>{{"/", "/dev/sda1"}, {"/mnt/nas", "nas:/x"}}));
}

// This system's own table: the root first, and none of the system's trees; a bind mount
// and a memory file system mounted here show up nowhere.
TEST(MountedVolumes, TheRootFirstAndNoneOfTheSystemsTrees) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounts need root";
    // Both calls must come before the first mount. The new namespace gives this process its own
    // mount table, and making everything private below "/" stops mounts from spreading back to the
    // system where "/" is shared.
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    // Taken before the test mounts anything, this is the baseline for the comparison at the end.
    const std::vector<Volume> before = MountedVolumes();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.front().rootPath, "/");
    for (const Volume& volume : before)
        for (const char* tree : {"/proc", "/sys", "/dev", "/run/", "/snap", "/boot"})
            EXPECT_FALSE(volume.rootPath.starts_with(tree)) << volume.rootPath;

    // On a memory file system over /mnt, away from the trees that are never shown.
    ASSERT_EQ(mount("tmpfs", "/mnt", "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    // These directories are created after the tmpfs is mounted, so they live in memory and leave
    // nothing in the real /mnt.
    std::filesystem::create_directories("/mnt/kalvix/bound");
    std::filesystem::create_directories("/mnt/kalvix/memory");
    testing::TempTree tree;
    // Declared after the tree, so it is destroyed first, while the bound directory still exists.
    testing::BindMounts mounts;
    mounts.Bind(tree.Root(), "/mnt/kalvix/bound");
    ASSERT_EQ(mount("tmpfs", "/mnt/kalvix/memory", "tmpfs", 0, "size=1m"), 0);
    std::vector<std::string> after;
    for (const Volume& volume : MountedVolumes())
        after.push_back(volume.rootPath);
    std::vector<std::string> expected;
    // The tmpfs over /mnt covers volumes mounted below it earlier, such as /mnt/data, so they are
    // expected to vanish. The others must remain in the same order, with neither the tmpfs mounts
    // nor the bind mount added.
    for (const Volume& volume : before)
        if (!volume.rootPath.starts_with("/mnt/"))
            expected.push_back(volume.rootPath);
    EXPECT_EQ(after, expected);
    // This mount was made by a direct call and not through the BindMounts object, so it is undone
    // by hand.
    umount("/mnt/kalvix/memory");
}

}  // namespace
}  // namespace kalvix
