// A real directory tree in a temporary folder, removed with the object.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace kalvix::testing {

class TempTree {
  public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The absolute path of the tree's root, without a trailing separator.
    const std::string& Root() const { return root_; }
    // `relative` ("/"-separated) below the root, written with the system's separator.
    std::string Path(const std::string& relative) const;

    // Creates a file (and its parent directories) holding `content`, by default its own path.
    void File(const std::string& relative, const std::string& content = {}) const;
    void Dir(const std::string& relative) const;
    // A symbolic link; on Windows `target` is an absolute path, and under Wine the link is a
    // Linux one, which Wine shows as a reparse point when it points at a directory.
    void Link(const std::string& relative, const std::string& target) const;
    std::string Read(const std::string& relative) const;

    // Every path below the root, relative to it, "/"-separated; links are not followed.
    std::set<std::string> Entries() const;

  private:
    std::string root_;
};

}  // namespace kalvix::testing
