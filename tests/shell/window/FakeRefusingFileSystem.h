// The system's file system, except that it refuses to enter the directories it is told
// to refuse, with the code it is given: root may enter every directory, so a directory
// that cannot be entered has to be staged.
#pragma once

#include <map>
#include <string>

#include "PosixFileSystem.h"

namespace kalvix::testing {

class FakeRefusingFileSystem final : public FileSystem {
  public:
    // `directory` without a trailing separator; `code` a Windows system error code.
    void Refuse(const std::string& directory, int code) { refused_[directory] = code; }

    int MakeCurrent(const std::string& directory) override {
        std::string key = directory;
        if (key.size() > 1 && key.back() == '/')
            key.pop_back();
        if (const auto it = refused_.find(key); it != refused_.end())
            return it->second;
        return real_.MakeCurrent(directory);
    }
    void List(const std::string& directory, Listing& out) override { real_.List(directory, out); }
    bool Rename(const Listing& listing, const std::string& from, const std::string& to) override {
        return real_.Rename(listing, from, to);
    }

  private:
    PosixFileSystem real_;
    std::map<std::string, int> refused_;
};

}  // namespace kalvix::testing
