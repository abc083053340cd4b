#include "Application.h"

#include "ErrorReport.h"
#include "Wide.h"

namespace kalvix {
namespace {

std::string& TitleStorage() {
    static std::string title = "kalvix";
    return title;
}

HWND mainWindow = nullptr;

// Found at run time: neither exists on every Windows the program runs on.
using SetAwarenessContext = BOOL(WINAPI*)(HANDLE);
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

template <class Function>
Function Find(HMODULE module, const char* name) {
    if (module == nullptr)
        return nullptr;
    // The usual way to a function found by name; its type is the one the system documents.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

const std::string& Application::Title() {
    return TitleStorage();
}

void Application::SetTitle(std::string title) {
    TitleStorage() = std::move(title);
}

void Application::SetMainWindow(HWND window) {
    mainWindow = window;
}

std::string ExceptionText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return ErrorBoxText(e);
    } catch (...) {
        return WithFullStop("Unknown exception");
    }
}

void Application::HandleException(std::exception_ptr error) {
    const std::wstring text = WideFromUtf8(ExceptionText(error));
    const std::wstring caption = WideFromUtf8(Title());
    // Modal to the window once it is shown; before that to the whole program.
    const HWND owner = mainWindow != nullptr && IsWindowVisible(mainWindow) ? mainWindow : nullptr;
    const UINT modality = owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL;
    MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP | modality);
}

void DeclareDpiAwareness() {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (const auto setContext =
            Find<SetAwarenessContext>(user32, "SetProcessDpiAwarenessContext")) {
        // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, then the first per-monitor one.
        if (setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))) ||
            setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3))))
            return;
    }
    SetProcessDPIAware();
}

int MonitorDpi(POINT point) {
    const HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    static const HMODULE shcore = LoadLibraryW(L"shcore.dll");
    if (const auto getDpi = Find<GetDpiForMonitorFunction>(shcore, "GetDpiForMonitor")) {
        UINT x = 0;
        UINT y = 0;
        if (SUCCEEDED(getDpi(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && y > 0)
            return static_cast<int>(y);
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

int Scale::operator()(int pixels) const {
    return MulDiv(pixels, dpi_, 96);
}

}  // namespace kalvix
