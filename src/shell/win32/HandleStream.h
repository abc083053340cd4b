// An output stream on a Windows handle, written with WriteFile as it stands: no code page
// conversion and no line-end translation, so that UTF-8 lines arrive as they are.
#pragma once

#include <windows.h>

#include <ostream>
#include <streambuf>

namespace kalvix {

class HandleStreamBuffer final : public std::streambuf {
  public:
    // A null or invalid handle, a GUI program's without a console, takes everything in.
    explicit HandleStreamBuffer(HANDLE handle) : handle_(handle) {}

  protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int_type overflow(int_type c) override;

  private:
    HANDLE handle_;
};

class HandleStream final : public std::ostream {
  public:
    explicit HandleStream(HANDLE handle) : std::ostream(&buffer_), buffer_(handle) {}

  private:
    HandleStreamBuffer buffer_;
};

}  // namespace kalvix
