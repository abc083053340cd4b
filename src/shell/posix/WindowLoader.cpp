/*
 * Resolves the running executable through /proc/self/exe and tries two paths derived from its
 * directory, returning the entry point of the first module that loads and exports it. If neither
 * does, the caller gets a null entry and the last problem met.
 */
#include "WindowLoader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "Messages.h"

namespace kalvix {

LoadedWindow LoadWindow() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {nullptr, Filled(Tr("cannot find the program's own file: {0}"), {error.message()})};
    const std::filesystem::path directory = executable.parent_path();
    std::string problem = Tr("the window module is not installed");
    for (const std::filesystem::path& candidate :
         {directory / kWindowModuleFile,
          (directory / KALVIX_MODULE_DIRECTORY / kWindowModuleFile).lexically_normal()}) {
        // A missing candidate leaves `problem` alone, so the first one's load error survives when
        // the second file does not exist.
        if (!std::filesystem::exists(candidate, error))
            continue;
        // RTLD_NOW binds the module's functions here, so an unresolved one fails as a load error
        // and not later, while the window runs.
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            problem = dlerror();
            continue;
        }
        if (void* entry = dlsym(module, kWindowEntryName))
            return {reinterpret_cast<WindowEntry>(entry), {}};
        problem = Filled(Tr("{0}: no window entry"), {candidate.string()});
        dlclose(module);
    }
    return {nullptr, problem};
}

}  // namespace kalvix
