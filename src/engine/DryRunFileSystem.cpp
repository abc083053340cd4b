#include "DryRunFileSystem.h"

#include <string>
#include <unordered_map>

namespace kalvix {
namespace {

class DryRunDirectory final : public OpenDirectory {
  public:
    explicit DryRunDirectory(std::unique_ptr<OpenDirectory> real) : real_(std::move(real)) {}

    SystemError MakeCurrent() override { return real_->MakeCurrent(); }
    SystemError List(Listing& out) override { return real_->List(out); }

    // The walk has checked the new name against the directory's listing, and its own
    // earlier renames, already; of what the system alone would refuse, what can be known
    // without trying is foreseen.
    SystemError Rename(std::string_view from, std::string_view to) override {
        if (const SystemError refused = real_->ForeseeRename(from))
            return refused;
        listedAs_[std::string(to)] = std::string(from);
        return {};
    }

    SystemError IdentifyEntry(std::string_view name, EntryIdentity& out) override {
        return real_->IdentifyEntry(name, out);
    }

    Opened OpenSubdirectory(std::string_view name) override {
        const auto renamed = listedAs_.find(std::string(name));
        Opened opened = real_->OpenSubdirectory(
            renamed == listedAs_.end() ? name : std::string_view(renamed->second));
        if (opened.directory)
            opened.directory = std::make_unique<DryRunDirectory>(std::move(opened.directory));
        return opened;
    }

  private:
    std::unique_ptr<OpenDirectory> real_;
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
