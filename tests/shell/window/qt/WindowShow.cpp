// Shows the main window at DIRECTORY, as the program's own window, until it is closed: the
// keyboard test drives it with real keys under Xvfb and openbox. Pressing Start there walks
// DIRECTORY, a tree of the test's own, never the root the program starts at.
//     window_show DIRECTORY
#include <cstdio>

#include "Application.h"
#include "TJvDirectoryListBox.h"
#include "Unit1.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_show DIRECTORY\n");
        return 2;
    }
    kalvix::Application application(argv[0]);
    kalvix::WindowSetup setup;
    setup.volumes = std::vector<kalvix::Volume>{{"/", ""}, {argv[1], "Demo"}};
    TForm1 form(std::move(setup));
    form.JvDirectoryListBox1->SetDirectory(argv[1]);
    form.show();
    return application.exec();
}
