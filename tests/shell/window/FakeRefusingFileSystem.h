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

    std::size_t DescriptorBudget() override { return real_.DescriptorBudget(); }

  private:
    class RefusingDirectory final : public WrappedDirectory {
      public:
        RefusingDirectory(FakeRefusingFileSystem& owner, std::unique_ptr<Directory> real,
                          std::string path)
            : WrappedDirectory(std::move(real)), owner_(owner), path_(std::move(path)) {}

        SystemError CheckEnterable() override {
            return Refused() ? Refusal() : WrappedDirectory::CheckEnterable();
        }
        SystemError MakeCurrent() override {
            return Refused() ? Refusal() : WrappedDirectory::MakeCurrent();
        }
        Opened OpenSubdirectory(std::string_view name) override {
            child_ = ChildPath(path_, name);
            return WrappedDirectory::OpenSubdirectory(name);
        }

      protected:
        std::unique_ptr<Directory> Wrap(std::unique_ptr<Directory> inner) override {
            return std::make_unique<RefusingDirectory>(owner_, std::move(inner), child_);
        }

      private:
        bool Refused() const { return owner_.refused_.contains(path_); }
        SystemError Refusal() const { return {owner_.refused_.at(path_), 0}; }

        FakeRefusingFileSystem& owner_;
        std::string path_;
        std::string child_;  // the path of the subdirectory being opened
    };

    Opened Wrap(Opened opened, std::string path) {
        if (opened.directory)
            opened.directory = std::make_unique<RefusingDirectory>(
                *this, std::move(opened.directory), std::move(path));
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
