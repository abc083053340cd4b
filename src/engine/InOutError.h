// The input/output error: a directory that could not be entered, or listed for want of
// descriptors or memory; it ends the run.
#pragma once

#include <exception>
#include <string>

#include "FileSystem.h"

namespace kalvix {

class EInOutError : public std::exception {
  public:
    explicit EInOutError(FileError error) : error_(std::move(error)) {}
    // `code` is a Windows system error code; `path` the directory that failed.
    EInOutError(int code, std::string path)
        : error_{Operation::Enter, std::move(path), SystemError{code, 0, false}} {}

    int Code() const { return error_.error.code; }
    const std::string& Path() const { return error_.path; }
    const FileError& Error() const { return error_; }
    const char* what() const noexcept override { return "EInOutError"; }

  private:
    FileError error_;
};

// The message the error carries, chosen by its code ("File access denied" for 5).
std::string InOutErrorMessage(int code);

}  // namespace kalvix
