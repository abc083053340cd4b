// The module's entry: the window, after a command-line run that failed or for an
// interactive start.
#include "WindowModule.h"

#include <QLoggingCategory>
#include <iostream>
#include <optional>
#include <string>

#include "Application.h"
#include "BlockedSignals.h"
#include "Display.h"
#include "ErrorReport.h"
#include "ProgramVersion.h"
#include "Unit1.h"
#include "Usage.h"

extern "C" __attribute__((visibility("default"))) int KalvixWindowMain(
    const kalvix::WindowRequest* passed) {
    const kalvix::WindowRequest& request = *passed;
    const std::string title = kalvix::ApplicationTitle(request.programPath);
    if (std::string_view(request.version) != KALVIX_VERSION) {
        std::cerr << title << ": cannot open the window: its module is of version "
                  << KALVIX_VERSION << ", the program of version " << request.version << '\n';
        return kalvix::kExitRunFailed;
    }
    if (!kalvix::PrepareDisplay()) {
        // After a command-line run its error line has said what there is to say.
        if (request.failedRun == nullptr)
            std::cerr << title << ": cannot open the window: no display\n";
        return kalvix::kExitRunFailed;
    }
    // Qt's notes stay off standard error, which holds the run's lines; QT_LOGGING_RULES
    // brings them back.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    std::optional<kalvix::Application> application;
    {
        // Qt's own threads start with every signal blocked, so that a signal sent to the
        // process comes to this thread, which holds it off while a rename must finish.
        const kalvix::BlockedSignals forQtThreads;
        application.emplace(request.programPath);
    }
    kalvix::WindowSetup setup;
    if (request.failedRun != nullptr)
        setup.failedRun = kalvix::FailedRunOf(*request.failedRun);
    TForm1 form(std::move(setup));
    form.show();
    application->exec();
    return kalvix::kExitSuccess;
}
