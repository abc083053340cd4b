// The window's entry in the module that holds it. The program loads the module only when
// it shows the window, so that a run from the command line loads no toolkit. The two are
// built apart (the program carries its own C++ runtime), so only plain data crosses.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "FailedRun.h"
#include "InOutError.h"

namespace kalvix {

// The symbol the module exports, and the file it is built as.
inline constexpr char kWindowEntryName[] = "KalvixWindowMain";
inline constexpr char kWindowModuleFile[] = "kalvix-window.so";

// A FailedRun as plain data: its error as the FileError of an input/output error, or as
// another error's message. The strings belong to the FailedRun it was made from.
struct FailedRunRecord {
    bool doNotRenameSubdirectories = true;
    bool doNotEnterSubdirectories = true;
    const char* directory = "";
    bool started = false;
    bool inOutError = false;
    std::uint8_t operation = 0;  // an Operation
    const char* path = "";
    int code = 0;
    int native = 0;
    bool shortage = false;
    const char* message = "";  // of another error
};

struct WindowRequest {
    // The program's version: a module of another build is refused.
    const char* version = nullptr;
    const char* programPath = "";                // as the program was started
    const FailedRunRecord* failedRun = nullptr;  // null for an interactive start
};

// Shows the window until it is closed; returns the program's exit status. Without a
// usable display it writes why on standard error for an interactive start, and fails.
using WindowEntry = int (*)(const WindowRequest* request);

// The two sides of the crossing, each built into its own side.
inline FailedRunRecord RecordOf(const FailedRun& run) {
    FailedRunRecord record;
    record.doNotRenameSubdirectories = run.options.doNotRenameSubdirectories;
    record.doNotEnterSubdirectories = run.options.doNotEnterSubdirectories;
    record.directory = run.directory.c_str();
    record.started = run.started;
    if (!run.error)
        return record;
    try {
        std::rethrow_exception(run.error);
    } catch (const EInOutError& error) {
        const FileError& failure = error.Error();
        record.inOutError = true;
        record.operation = static_cast<std::uint8_t>(failure.operation);
        record.path = failure.path.c_str();
        record.code = failure.error.code;
        record.native = failure.error.native;
        record.shortage = failure.error.shortage;
    } catch (const std::exception& error) {
        record.message = error.what();
    } catch (...) {
    }
    return record;
}

inline FailedRun FailedRunOf(const FailedRunRecord& record) {
    FailedRun run{{record.doNotRenameSubdirectories, record.doNotEnterSubdirectories},
                  record.directory,
                  record.started,
                  {}};
    if (record.inOutError)
        run.error =
            std::make_exception_ptr(EInOutError({static_cast<Operation>(record.operation),
                                                 record.path,
                                                 {record.code, record.native, record.shortage}}));
    else
        run.error = std::make_exception_ptr(std::runtime_error(record.message));
    return run;
}

}  // namespace kalvix
