// A listing keeps a descriptor of its directory; it may outlive the file system that
// filled it, as a listing filled by a temporary file system does.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>

#include "PosixFileSystem.h"
#include "TempTree.h"

namespace kalvix {
namespace {

long OpenDescriptors() {
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return std::distance(begin(fds), end(fds));
}

TEST(ListingLifetime, AListingOutlivesItsFileSystemAndClosesItsDescriptor) {
    const testing::TempTree tree;
    tree.File("файл");
    const long before = OpenDescriptors();
    auto listing = std::make_unique<Listing>();
    {
        const auto fileSystem = std::make_unique<PosixFileSystem>();
        fileSystem->List(tree.Root() + "/", *listing);
    }
    EXPECT_EQ(listing->Size(), 3u);  // ".", ".." and the file
    listing.reset();
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace kalvix
