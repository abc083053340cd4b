// The system's file system, except that it refuses to enter the directories it is told
// to refuse, with the code it is given: root may enter every directory, so a directory
// that cannot be entered has to be staged.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "PathRules.h"
#ifdef _WIN32
#include "Win32FileSystem.h"
#else
#include "PosixFileSystem.h"
#endif

namespace kalvix::testing {

class FakeRefusingFileSystem final : public FileSystem {
  public:
    // `directory` without a trailing separator ("X:" for a drive on Windows); `code` a
    // Windows system error code.
    void Refuse(const std::string& directory, int code) { refused_[directory] = code; }

    Opened Open(const std::string& path) override {
        std::string key = path;
        if (key.size() > 1 && key.back() == '/')
            key.pop_back();
        return Wrap(real_.Open(path), key);
    }
    SystemError CurrentDirectory(std::string& out) override { return real_.CurrentDirectory(out); }
    SystemError FindDirectory(const std::string& path) override {
        return real_.FindDirectory(path);
    }
    std::vector<Volume> Volumes() override { return real_.Volumes(); }

  private:
    class Directory final : public OpenDirectory {
      public:
        Directory(FakeRefusingFileSystem& owner, std::unique_ptr<OpenDirectory> real,
                  std::string path)
            : owner_(owner), real_(std::move(real)), path_(std::move(path)) {}

        SystemError MakeCurrent() override {
            if (const auto it = owner_.refused_.find(path_); it != owner_.refused_.end())
                return {it->second, 0};
            return real_->MakeCurrent();
        }
        SystemError List(Listing& out) override { return real_->List(out); }
        SystemError Rename(std::string_view from, std::string_view to) override {
            return real_->Rename(from, to);
        }
        Opened OpenSubdirectory(std::string_view name) override {
            return owner_.Wrap(real_->OpenSubdirectory(name), ChildPath(path_, name));
        }

      private:
        FakeRefusingFileSystem& owner_;
        std::unique_ptr<OpenDirectory> real_;
        std::string path_;
    };

    Opened Wrap(Opened opened, std::string path) {
        if (opened.directory)
            opened.directory =
                std::make_unique<Directory>(*this, std::move(opened.directory), std::move(path));
        return opened;
    }

#ifdef _WIN32
    Win32FileSystem real_;
#else
    PosixFileSystem real_;
#endif
    std::map<std::string, int> refused_;
};

}  // namespace kalvix::testing
