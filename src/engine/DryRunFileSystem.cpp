#include "DryRunFileSystem.h"

#include <string>
#include <unordered_map>

namespace kalvix {
namespace {

class DryRunDirectory final : public WrappedDirectory {
  public:
    using WrappedDirectory::WrappedDirectory;

    // The walk has checked the new name against the directory's listing, and its own
    // earlier renames, already; of what the system alone would refuse, what can be known
    // without trying is foreseen.
    SystemError Rename(std::string_view from, std::string_view to) override {
        if (const SystemError refused = Inner().ForeseeRename(from))
            return refused;
        listedAs_[std::string(to)] = std::string(from);
        return {};
    }

    Opened OpenSubdirectory(std::string_view name) override {
        return WrappedDirectory::OpenSubdirectory(RealName(name));
    }

    SystemError TakeBack(Directory& from, std::string_view name) override {
        return WrappedDirectory::TakeBack(from, static_cast<DryRunDirectory&>(from).RealName(name));
    }

  protected:
    std::unique_ptr<Directory> Wrap(std::unique_ptr<Directory> inner) override {
        return std::make_unique<DryRunDirectory>(std::move(inner));
    }

  private:
    // The name the entry that would be called `name` has.
    std::string_view RealName(std::string_view name) const {
        const auto renamed = listedAs_.find(std::string(name));
        return renamed == listedAs_.end() ? name : std::string_view(renamed->second);
    }

    std::unordered_map<std::string, std::string> listedAs_;  // by the name it would have
};

}  // namespace

Opened DryRunFileSystem::Open(const std::string& path) {
    Opened opened = real_.Open(path);
    if (opened.directory)
        opened.directory = std::make_unique<DryRunDirectory>(std::move(opened.directory));
    return opened;
}

}  // namespace kalvix
