// The window's entry in the module that holds it. The program loads the module only when
// it shows the window, so that a run from the command line loads no toolkit. The two are
// built apart (the program carries its own C++ runtime), so only plain data crosses.
#pragma once

namespace kalvix {

// The symbol the module exports, and the file it is built as.
inline constexpr char kWindowEntryName[] = "KalvixWindowMain";
inline constexpr char kWindowModuleFile[] = "kalvix-window.so";

// What ended a command-line run before the window: the window shows it in its error box,
// and opens as the command line leaves it.
enum class RunFailure { None, InOutError, Other };

struct WindowRequest {
    // The program's version: a module of another build is refused.
    const char* version = nullptr;
    int argc = 0;  // the command line's items, the program's path first
    const char* const* argv = nullptr;
    const char* startDirectory = "";  // where the program started; empty when it is gone
    RunFailure failure = RunFailure::None;
    int failureCode = 0;              // an input/output error's system error code
    const char* failurePath = "";     // and the directory that failed
    const char* failureMessage = "";  // another error's message
};

// Shows the window until it is closed; returns the program's exit status. Without a
// usable display it writes why on standard error for an interactive start, and fails.
using WindowEntry = int (*)(const WindowRequest* request);

}  // namespace kalvix
