#include "FileSystem.h"

#include "SystemErrors.h"

namespace kalvix {

void Listing::Clear() {
    names_.clear();
    ends_.clear();
    kinds_.clear();
    hidden_.clear();
    inodes_.clear();
}

void Listing::Add(std::string_view name, EntryKind kind, bool hidden, std::uint64_t inode) {
    names_.append(name);
    ends_.push_back(static_cast<std::uint32_t>(names_.size()));
    kinds_.push_back(kind);
    hidden_.push_back(hidden);
    inodes_.push_back(inode);
}

DirectoryEntry Listing::operator[](std::size_t index) const {
    const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
    return {std::string_view(names_).substr(begin, ends_[index] - begin), kinds_[index],
            hidden_[index], inodes_[index]};
}

SystemError Directory::IdentifyEntry(std::string_view /*name*/, EntryIdentity& /*out*/) {
    return NotSupportedError();
}

SystemError MakeCurrent(FileSystem& fileSystem, const std::string& path) {
    Opened opened = fileSystem.Open(path);
    if (!opened.directory)
        return opened.error;
    return opened.directory->MakeCurrent();
}

}  // namespace kalvix
