// A pointer for a headless wlroots compositor (sway): a virtual pointer device on the seat, through
// zwlr_virtual_pointer_v1, for as long as the program runs, so that the seat has a pointer as a
// user's has, and so that a test can move it and press its buttons.
//
// Usage: virtual_pointer WIDTH HEIGHT COMMANDS
//   WIDTH, HEIGHT  the output's size, in which positions are given
//   COMMANDS       a named pipe; each line written to it is one command:
//                    move X Y          the pointer to X, Y on the output
//                    press BUTTON      BUTTON (left, middle, right) goes down
//                    release BUTTON    and up again
// Prints "ready" once the device is on the seat. Ends on SIGTERM, or when the compositor goes.
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 && !globals->manager) {
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener{global, globalRemove};

uint32_t now() {
    return uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Linux's input event codes (linux/input-event-codes.h).
int buttonCode(const std::string& name) {
    if (name == "left") {
        return 0x110;
    }
    if (name == "right") {
        return 0x111;
    }
    if (name == "middle") {
        return 0x112;
    }
    return -1;
}

volatile std::sig_atomic_t stopping = 0;

void stop(int) {
    stopping = 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: virtual_pointer WIDTH HEIGHT COMMANDS\n", stderr);
        return 2;
    }
    const uint32_t width = uint32_t(std::atoi(argv[1]));
    const uint32_t height = uint32_t(std::atoi(argv[2]));
    // Opened for writing too, so that the pipe never reads as ended while no test writes to it.
    const int commands = open(argv[3], O_RDWR | O_NONBLOCK);
    if (commands < 0) {
        std::fprintf(stderr, "virtual_pointer: cannot open %s: %s\n", argv[3], std::strerror(errno));
        return 1;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("virtual_pointer: no Wayland compositor\n", stderr);
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.manager) {
        std::fputs("virtual_pointer: the compositor offers no seat or no virtual pointers\n", stderr);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    wl_display_roundtrip(display);
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    std::puts("ready");
    std::fflush(stdout);

    std::string pending;
    while (!stopping) {
        wl_display_flush(display);
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {commands, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents & (POLLERR | POLLHUP)) {
            break;
        }
        if ((fds[0].revents & POLLIN) && wl_display_dispatch(display) < 0) {
            break;
        }
        if (!(fds[1].revents & POLLIN)) {
            continue;
        }
        char buffer[256];
        const ssize_t got = read(commands, buffer, sizeof buffer);
        if (got <= 0) {
            continue;
        }
        pending.append(buffer, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            char verb[16] = {};
            char what[16] = {};
            int x = 0;
            int y = 0;
            if (std::sscanf(line.c_str(), "move %d %d", &x, &y) == 2) {
                zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), uint32_t(x), uint32_t(y), width, height);
            } else if (std::sscanf(line.c_str(), "%15s %15s", verb, what) == 2 && buttonCode(what) >= 0 &&
                       (std::strcmp(verb, "press") == 0 || std::strcmp(verb, "release") == 0)) {
                zwlr_virtual_pointer_v1_button(pointer, now(), uint32_t(buttonCode(what)),
                                               std::strcmp(verb, "press") == 0 ? WL_POINTER_BUTTON_STATE_PRESSED
                                                                               : WL_POINTER_BUTTON_STATE_RELEASED);
            } else {
                std::fprintf(stderr, "virtual_pointer: no such command: %s\n", line.c_str());
                continue;
            }
            zwlr_virtual_pointer_v1_frame(pointer);
        }
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(globals.manager);
    wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    close(commands);
    return 0;
}
