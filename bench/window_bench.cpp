// Times one run over a tree from the shown window, from a window that is never shown (the
// window's host without its paints), and headless, to price the repaint at each entry.
//     window_bench window|hidden|headless ROOT
// Both options are off: every entry is renamed where it can be and every directory is
// entered. Prints the seconds the run took.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <QWindow>

#include "Application.h"
#include "HeadlessHost.h"
#include "PosixFileSystem.h"
#include "TJvDirectoryListBox.h"
#include "Unit1.h"

namespace {

template <class Run>
double Seconds(Run&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double FromWindow(const char* program, const std::string& root, bool shown) {
    kalvix::Application application(program);
    TForm1 form(kalvix::WindowSetup{});
    if (shown) {
        form.show();
        while (!form.windowHandle()->isExposed())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    form.SetOptions({false, false});
    form.SelectDirectory(root);
    return Seconds([&] { form.JvSpeedButton1Click(); });
}

double Headless(const std::string& root) {
    kalvix::PosixFileSystem fileSystem;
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
        seconds = FromWindow(argv[0], argv[2], mode == "window");
    else if (mode == "headless")
        seconds = Headless(argv[2]);
    else
        return 2;
    std::printf("%.6f\n", seconds);
    return 0;
}
