/*
 * Finds the Start button's caption by rethrowing the stored exception, since an exception_ptr does
 * not show its type otherwise.
 */
#include "FailedRun.h"

#include "InOutError.h"
#include "ProcessDirectory.h"

namespace kalvix {

std::string FailedRun::StartCaption() const {
    if (started && error) {
        try {
            std::rethrow_exception(error);
        } catch (const EInOutError& failure) {
            return failure.Path();
        } catch (...) {
        }
    }
    return std::string(kStartCaption);
}

}  // namespace kalvix
