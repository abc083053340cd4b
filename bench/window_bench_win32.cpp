// The Windows build's window_bench: one run over a tree from the shown window, from the
// hidden window (as in command-line mode) and headless, to price the repaint at each entry.
//     window_bench window|hidden|headless ROOT
// Both options are off. Prints the seconds the run took.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "HeadlessHost.h"
#include "Unit1.h"
#include "Win32FileSystem.h"

namespace {

template <class Run>
double Seconds(Run&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double FromWindow(const std::string& root, bool shown) {
    TForm1 form;
    if (shown) {
        ShowWindow(form.Handle(), SW_SHOWNORMAL);
        UpdateWindow(form.Handle());
    }
    form.SetOptions({false, false});
    form.SelectDirectory(root);
    return Seconds([&] { form.JvSpeedButton1Click(); });
}

double Headless(const std::string& root) {
    kalvix::Win32FileSystem fileSystem;
    kalvix::HeadlessHost host(fileSystem);
    host.SetOptions({false, false});
    host.SelectDirectory(root, nullptr);  // opened by the run, as the window opens it
    return Seconds([&] { host.ClickStart(); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s window|hidden|headless ROOT\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    double seconds = 0;
    if (mode == "window" || mode == "hidden")
        seconds = FromWindow(argv[2], mode == "window");
    else if (mode == "headless")
        seconds = Headless(argv[2]);
    else
        return 2;
    std::printf("%.6f\n", seconds);
    return 0;
}
