#include "DisplayProbe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalvix {
namespace {

using Clock = std::chrono::steady_clock;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A descriptor, closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// Connects a new socket to `address` and sends `greeting`, giving the connection no more
// time than is left; an invalid descriptor when either fails.
Descriptor Ask(int family, const sockaddr* address, socklen_t length,
               std::span<const std::byte> greeting, Clock::time_point deadline) {
    Descriptor socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int left = MillisecondsLeft(deadline);
    if (socket.Get() < 0 || left == 0)
        return Descriptor();
    // A full backlog, or a slow network, holds connect() for as long as this allows.
    const timeval limit{left / 1000, (left % 1000) * 1000};
    if (setsockopt(socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0 ||
        connect(socket.Get(), address, length) != 0)
        return Descriptor();
    const ssize_t sent = send(socket.Get(), greeting.data(), greeting.size(), MSG_NOSIGNAL);
    if (sent != static_cast<ssize_t>(greeting.size()))
        return Descriptor();
    return socket;
}

Descriptor AskUnix(std::string_view path, bool abstract, std::span<const std::byte> greeting,
                   Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;  // an abstract name begins with a zero byte
    if (path.size() + offset >= sizeof address.sun_path)
        return Descriptor();
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // A path's terminating zero, or an abstract name's leading one.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return Ask(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length, greeting, deadline);
}

// The host's addresses, looked up for no longer than is left: a name server that does not
// answer must not hold the program either. A lookup still running when the time is up is
// left to end on its own, with the memory it writes to.
std::vector<std::pair<sockaddr_storage, socklen_t>> Lookup(const std::string& host, int port,
                                                           Clock::time_point deadline) {
    struct Request {
        std::string host, port;
        addrinfo hints{};
        gaicb control{};
    };
    auto* request = new Request{host, std::to_string(port)};
    request->hints.ai_socktype = SOCK_STREAM;
    request->control.ar_name = request->host.c_str();
    request->control.ar_service = request->port.c_str();
    request->control.ar_request = &request->hints;
    gaicb* list[] = {&request->control};
    std::vector<std::pair<sockaddr_storage, socklen_t>> addresses;
    if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
        delete request;
        return addresses;
    }
    for (;;) {
        const int left = MillisecondsLeft(deadline);
        const timespec wait{left / 1000, (left % 1000) * 1000000L};
        const int waited = gai_suspend(list, 1, &wait);
        if (waited == EAI_INTR)
            continue;
        if (waited != 0 && gai_error(&request->control) == EAI_INPROGRESS &&
            gai_cancel(&request->control) != EAI_CANCELED)
            return addresses;  // the lookup goes on and owns the request
        break;
    }
    if (gai_error(&request->control) == 0) {
        for (const addrinfo* at = request->control.ar_result; at != nullptr; at = at->ai_next) {
            sockaddr_storage address{};
            std::memcpy(&address, at->ai_addr, at->ai_addrlen);
            addresses.emplace_back(address, at->ai_addrlen);
        }
        freeaddrinfo(request->control.ar_result);
    }
    delete request;
    return addresses;
}

// The connection setup an X client opens with: big-endian, protocol 11.0, no
// authorization. Any reply, even a refusal, shows the server to be alive.
constexpr std::array<std::byte, 12> kXSetup{std::byte{'B'}, {}, {}, std::byte{11}};

// Asks the X server that DISPLAY names, as Xlib would reach it: [PROTOCOL/][HOST]:N[.S].
Descriptor AskX(Clock::time_point deadline) {
    const std::string display = Environment("DISPLAY");
    std::string_view name = display;
    std::string_view protocol;
    if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) {
        protocol = name.substr(0, slash);
        name.remove_prefix(slash + 1);
    }
    const std::size_t colon = name.rfind(':');
    if (colon == std::string_view::npos)
        return Descriptor();
    std::string host(name.substr(0, colon));
    const std::string_view number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
    if (number.empty() || number.size() > 5 ||
        number.find_first_not_of("0123456789") != std::string_view::npos || host.ends_with(':'))
        return Descriptor();  // no display number, or DECnet's "::"
    const int server = std::stoi(std::string(number));
    const bool local = protocol == "unix" || (protocol.empty() && (host.empty() || host == "unix"));
    if (local) {
        // The abstract name first, as Xlib tries it, then the socket in the file system.
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(server);
        for (const bool abstract : {true, false})
            if (Descriptor socket = AskUnix(path, abstract, kXSetup, deadline); socket.Get() >= 0)
                return socket;
        return Descriptor();
    }
    if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6")
        return Descriptor();
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    for (const auto& [address, length] : Lookup(host, 6000 + server, deadline))
        if (Descriptor socket = Ask(address.ss_family, reinterpret_cast<const sockaddr*>(&address),
                                    length, kXSetup, deadline);
            socket.Get() >= 0)
            return socket;
    return Descriptor();
}

// wl_display.sync(new callback 2): the compositor answers with the callback's done event.
std::array<std::byte, 12> WaylandSync() {
    const std::uint32_t words[] = {1, 12u << 16, 2};  // object, size and opcode 0, new id
    std::array<std::byte, 12> message{};
    std::memcpy(message.data(), words, sizeof words);
    return message;
}

// Asks the Wayland compositor that WAYLAND_DISPLAY names, as libwayland would reach it.
Descriptor AskWayland(Clock::time_point deadline) {
    std::string path = Environment("WAYLAND_DISPLAY");
    if (path.empty())
        return Descriptor();
    if (path.front() != '/') {
        const std::string runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return Descriptor();
        path = runtime + "/" + path;
    }
    return AskUnix(path, false, WaylandSync(), deadline);
}

// Waits for the first byte of an answer on each asked socket, until the deadline; true for
// those that answered.
std::vector<bool> Answers(const std::vector<Descriptor>& asked, Clock::time_point deadline) {
    std::vector<pollfd> polled;
    for (const Descriptor& socket : asked)
        polled.push_back({socket.Get(), POLLIN, 0});
    std::vector<bool> answered(asked.size(), false);
    for (;;) {
        bool waiting = false;
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (polled[i].fd >= 0 && (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                char byte;
                answered[i] = recv(polled[i].fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
                polled[i].fd = -1;  // poll passes over a negative descriptor
            }
            waiting = waiting || polled[i].fd >= 0;
        }
        const int left = MillisecondsLeft(deadline);
        if (!waiting || left == 0)
            return answered;
        if (poll(polled.data(), polled.size(), left) < 0 && errno != EINTR)
            return answered;
    }
}

enum class Server { None, X, Wayland };

struct Platform {
    std::string entry;  // as QT_QPA_PLATFORM holds it, options included
    Server server;
};

// The platforms the toolkit would try, in its order.
std::vector<Platform> Platforms(const std::string& chosen) {
    if (chosen.empty())
        return {{"wayland", Server::Wayland}, {"xcb", Server::X}};
    std::vector<Platform> platforms;
    std::string_view rest = chosen;
    while (!rest.empty()) {
        const std::string_view entry = rest.substr(0, rest.find(';'));
        rest.remove_prefix(std::min(entry.size() + 1, rest.size()));
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (name.empty())
            continue;
        const Server server = name == "xcb"                 ? Server::X
                              : name.starts_with("wayland") ? Server::Wayland
                                                            : Server::None;
        platforms.push_back({std::string(entry), server});
    }
    return platforms;
}

}  // namespace

DisplayProbe::DisplayProbe(std::chrono::milliseconds patience) {
    if (Environment("DISPLAY").empty() && Environment("WAYLAND_DISPLAY").empty())
        return;
    const Clock::time_point deadline = Clock::now() + patience;
    const std::string chosen = Environment("QT_QPA_PLATFORM");
    const std::vector<Platform> platforms = Platforms(chosen);
    const auto uses = [&](Server server) {
        for (const Platform& platform : platforms)
            if (platform.server == server)
                return true;
        return false;
    };
    std::vector<Descriptor> asked;
    asked.push_back(uses(Server::X) ? AskX(deadline) : Descriptor());
    asked.push_back(uses(Server::Wayland) ? AskWayland(deadline) : Descriptor());
    const std::vector<bool> answers = Answers(asked, deadline);
    const auto answered = [&](Server server) {
        return server == Server::None || (server == Server::X ? answers[0] : answers[1]);
    };
    std::vector<const Platform*> usable;
    for (const Platform& platform : platforms)
        if (answered(platform.server))
            usable.push_back(&platform);
    if (usable.empty())
        return;
    answered_ = true;
    if (answers[0])
        held_ = asked[0].Release();
    // The toolkit tries only what answered: one that does not would hold it.
    if (!chosen.empty() || usable.size() == 1)
        setenv("QT_QPA_PLATFORM", usable.front()->entry.c_str(), 1);
}

DisplayProbe::~DisplayProbe() {
    if (held_ >= 0)
        close(held_);
}

}  // namespace kalvix
