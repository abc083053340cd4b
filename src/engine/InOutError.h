// The input/output error: a directory that could not be made current.
#pragma once

#include <exception>
#include <string>

namespace kalvix {

class EInOutError : public std::exception {
  public:
    // `code` is a Windows system error code; `path` the directory that failed.
    EInOutError(int code, std::string path) : code_(code), path_(std::move(path)) {}

    int Code() const { return code_; }
    const std::string& Path() const { return path_; }
    const char* what() const noexcept override { return "EInOutError"; }

  private:
    int code_;
    std::string path_;
};

// The message the error carries, chosen by its code ("File access denied" for 5).
std::string InOutErrorMessage(int code);

}  // namespace kalvix
