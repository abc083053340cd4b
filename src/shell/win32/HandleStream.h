// An output stream on a Windows handle. A console gets the text as UTF-16 through
// WriteConsoleW, so that it shows every character whatever its code page; anything else
// (a pipe, a file) gets the UTF-8 bytes as they stand, with no line-end translation.
#pragma once

#include <windows.h>

#include <ostream>
#include <streambuf>

namespace kalvix {

class HandleStreamBuffer final : public std::streambuf {
  public:
    // A null or invalid handle, a GUI program's without a console, takes everything in.
    explicit HandleStreamBuffer(HANDLE handle);

    bool IsConsole() const { return console_; }
    bool IsOpen() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Handle() const { return handle_; }

  protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int_type overflow(int_type c) override;

  private:
    bool WriteBytes(const char* data, std::streamsize size);
    bool WriteConsoleText(const char* data, std::streamsize size);

    HANDLE handle_;
    bool console_ = false;
};

class HandleStream final : public std::ostream {
  public:
    explicit HandleStream(HANDLE handle) : std::ostream(&buffer_), buffer_(handle) {}

    bool IsConsole() const { return buffer_.IsConsole(); }
    bool IsOpen() const { return buffer_.IsOpen(); }
    HANDLE Handle() const { return buffer_.Handle(); }

  private:
    HandleStreamBuffer buffer_;
};

}  // namespace kalvix
