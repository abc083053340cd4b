// The six operations that couple the walk to its host: the main window, or the
// headless stand-in of a command-line run without a display.
#pragma once

#include <string_view>

namespace kalvix {

class WalkHost {
  public:
    virtual ~WalkHost() = default;

    virtual bool DoNotRenameSubdirectories() = 0;
    virtual bool DoNotEnterSubdirectories() = 0;
    virtual void DisableStartButton() = 0;
    virtual void ShowOnStartButton(std::string_view text) = 0;
    // Returns once the new caption is on the screen.
    virtual void RepaintNow() = 0;
    virtual void EnableStartButton() = 0;
};

}  // namespace kalvix
