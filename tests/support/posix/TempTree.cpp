/*
 * Keeps a tree under a uniquely named directory that the constructor makes and the destructor
 * removes, ignoring errors. Methods given a relative path join it to that root and go straight to
 * the file system. The root's path is the only state, so reads and listings show what a tested
 * program has done to the tree since.
 */
#include "TempTree.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kalvix::testing {

namespace fs = std::filesystem;

TempTree::TempTree() {
    std::string pattern = (fs::temp_directory_path() / "kalvix-test-XXXXXX").string();
    // mkdtemp writes the name it chose into its argument, which must be writable and
    // null-terminated.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    root_ = buffer.data();
}

TempTree::~TempTree() {
    // With an error_code these calls report failures here instead of throwing out of a destructor.
    std::error_code ignored;
    // Tests may leave directories without permissions behind.
    for (auto it = fs::recursive_directory_iterator(root_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
}

std::string TempTree::Path(const std::string& relative) const {
    return root_ + "/" + relative;
}

void TempTree::File(const std::string& relative, const std::string& content) const {
    const fs::path path = Path(relative);
    fs::create_directories(path.parent_path());
    // An empty `content` counts as none: the file "a/b.txt" then holds "a/b.txt".
    std::ofstream(path, std::ios::binary) << (content.empty() ? relative : content);
}

void TempTree::Dir(const std::string& relative) const {
    fs::create_directories(Path(relative));
}

void TempTree::Link(const std::string& relative, const std::string& target) const {
    // The target is stored as given and need not exist; unlike File, this makes no parent
    // directories.
    fs::create_symlink(target, Path(relative));
}

std::string TempTree::Read(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + relative);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::set<std::string> TempTree::Entries() const {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root_))
        entries.insert(entry.path().lexically_relative(root_).string());
    return entries;
}

}  // namespace kalvix::testing
