// Bind mounts for the tests of a walk (Linux, as root), in a mount namespace the test
// process has made its own; unmounted before the trees that hold them are removed.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace kalvix::testing {

class BindMounts {
  public:
    BindMounts() = default;
    BindMounts(const BindMounts&) = delete;
    BindMounts& operator=(const BindMounts&) = delete;
    ~BindMounts() {
        for (auto it = points_.rbegin(); it != points_.rend(); ++it)
            umount2(it->c_str(), MNT_DETACH);
    }

    void Bind(const std::string& source, const std::string& point) {
        ASSERT_EQ(mount(source.c_str(), point.c_str(), nullptr, MS_BIND, nullptr), 0)
            << point << ": " << std::strerror(errno);
        points_.push_back(point);
    }

  private:
    std::vector<std::string> points_;
};

}  // namespace kalvix::testing
