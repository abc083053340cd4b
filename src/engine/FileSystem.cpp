/*
 * Fills the listing's parallel arrays, which must grow and clear together because one index reads
 * them all, and makes a path current through a briefly opened directory.
 */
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
    // The end offset, taken after the append: "ab" then "cde" store 2 and 5.
    ends_.push_back(static_cast<std::uint32_t>(names_.size()));
    kinds_.push_back(kind);
    hidden_.push_back(hidden);
    inodes_.push_back(inode);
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
