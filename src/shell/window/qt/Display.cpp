/*
 * Tests by real connections whether a window could open. PrepareDisplay() walks the platforms
 * named in QT_QPA_PLATFORM or, when that is empty, tries Wayland and then X, and stores the one
 * that works in that variable for Qt to read. The Wayland test closes its socket at once, while
 * the X test leaves its connection in heldProbe, the one piece of state shared here.
 * UseDetectableAutoRepeat() stands apart and needs the application object to exist already.
 */
#include "Display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// After Qt: Xlib defines macros such as Status and Bool that Qt's headers use as names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace kalvix {
namespace {

Display* heldProbe = nullptr;

// An unset variable and an empty one both come back as an empty string, so callers cannot tell
// them apart and treat both as not set.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool XDisplayOpens() {
    const std::string display = Environment("DISPLAY");
    if (display.empty())
        return false;
    // If PrepareDisplay() ran a second time, the pointer to the earlier connection would be
    // overwritten and that connection never closed.
    ReleaseDisplayProbe();
    heldProbe = XOpenDisplay(display.c_str());
    return heldProbe != nullptr;
}

bool WaylandPluginInstalled() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty();
}

bool WaylandCompositorAnswers() {
    std::string socketPath = Environment("WAYLAND_DISPLAY");
    if (socketPath.empty())
        return false;
    // A name that is not absolute lies in the runtime directory: "wayland-0" with "/run/user/1000"
    // gives "/run/user/1000/wayland-0".
    if (socketPath.front() != '/') {
        const std::string runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        socketPath = runtime + "/" + socketPath;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating zero, which the copy below includes; a longer
    // one counts as no compositor rather than being cut to another path.
    if (socketPath.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

bool WaylandUsable() {
    return WaylandCompositorAnswers() && WaylandPluginInstalled();
}

}  // namespace

bool PrepareDisplay() {
    if (Environment("DISPLAY").empty() && Environment("WAYLAND_DISPLAY").empty())
        return false;
    const std::string chosen = Environment("QT_QPA_PLATFORM");
    if (!chosen.empty()) {
        // A list of platforms tried in turn, each with its options after a colon.
        std::string_view rest = chosen;
        while (!rest.empty()) {
            // In "xcb:a=1;wayland", `end` is 8 and the colon is at 3, so the name is "xcb". In
            // "wayland;xcb:a=1" the first colon belongs to the second entry, and the minimum with
            // `end` stops the name at 7.
            const std::size_t end = std::min(rest.find(';'), rest.size());
            const std::string_view name = rest.substr(0, std::min(rest.find(':'), end));
            if (name == "xcb") {
                if (XDisplayOpens())
                    return true;
            } else if (name.starts_with("wayland")) {
                if (WaylandUsable())
                    return true;
            } else if (!name.empty()) {
                return true;  // offscreen, vnc and the like need no display server
            }
            // Steps over the semicolon as well; the last entry has none, so the count is held to
            // what is left, which empties `rest` and ends the loop.
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
        return false;
    }
    if (WaylandUsable()) {
        // Overwrites, because the variable may exist with an empty value.
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        return true;
    }
    if (XDisplayOpens()) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return true;
    }
    return false;
}

void ReleaseDisplayProbe() {
    if (heldProbe == nullptr)
        return;
    XCloseDisplay(heldProbe);
    heldProbe = nullptr;
}

void UseDetectableAutoRepeat() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr)
        return;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(x11->display(), True, &supported);
}

}  // namespace kalvix
