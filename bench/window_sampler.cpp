// Watches one X window from outside, as its user sees it: every few milliseconds it reads the
// window's area of the screen and asks the window's owner for a _NET_WM_PING, which Qt answers
// from its GUI thread. Prints one line per reading and one per answered ping, times in
// milliseconds of the wall clock (CLOCK_REALTIME, as the shell's EPOCHREALTIME):
//
//     frame <time> <share of pure black pixels> <hash of the pixels>
//     ping <sent> <answered>           (or "lost": sent to a window that went)
//     window <time> <id>                 (the pings follow the owner's new window)
//
// A black share near 1 is a window drawn black or not drawn at all; a ping answered late is a GUI
// thread that was busy. When the owner destroys the window and makes another (Qt does when a
// window changes from raster to OpenGL), the pings follow the owner's new window of at least the
// same size. Used by studio_first_visit.sh.
//
// Usage: window_sampler WINDOW_ID SECONDS [INTERVAL_MS]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

namespace {

// A window may go between two requests: its errors are expected, never fatal.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

long windowPid(Display* display, Window window) {
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1) {
        pid = *reinterpret_cast<long*>(data);
    }
    if (data) {
        XFree(data);
    }
    return pid;
}

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_sampler WINDOW_ID SECONDS [INTERVAL_MS]\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const double seconds = std::atof(argv[2]);
    const int interval = argc > 3 ? std::atoi(argv[3]) : 10;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_sampler: no X display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        std::fprintf(stderr, "window_sampler: no window %lu\n", window);
        return 1;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    const int width = attributes.width;
    const int height = attributes.height;

    // The screen's pixels, not the window's: a window that is being recreated has none.
    XShmSegmentInfo shm{};
    XImage* image = XShmCreateImage(display, DefaultVisual(display, 0), DefaultDepth(display, 0), ZPixmap, nullptr,
                                    &shm, width, height);
    shm.shmid = shmget(IPC_PRIVATE, image->bytes_per_line * image->height, IPC_CREAT | 0600);
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    XShmAttach(display, &shm);
    shmctl(shm.shmid, IPC_RMID, nullptr);

    // Qt sends its answers to the root window for whoever listens for its structure notices; the
    // windows the owner makes are announced as substructure notices.
    XSelectInput(display, root, SubstructureNotifyMask | StructureNotifyMask);
    Window target = window;
    XSelectInput(display, target, StructureNotifyMask);
    const long owner = windowPid(display, window);
    bool targetGone = false;
    std::vector<Window> created;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    std::map<long, long long> sent;
    long serial = 1;

    const long long end = nowMs() + static_cast<long long>(seconds * 1000);
    while (nowMs() < end) {
        const long long started = nowMs();
        XShmGetImage(display, root, image, x, y, AllPlanes);
        long black = 0;
        long total = 0;
        std::uint64_t hash = 1469598103934665603ULL;
        for (int row = 0; row < height; row += 2) {
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(image->data + row * image->bytes_per_line);
            for (int column = 0; column < width; column += 2) {
                const std::uint32_t pixel = pixels[column] & 0xffffff;
                black += pixel == 0;
                ++total;
                hash = (hash ^ pixel) * 1099511628211ULL;
            }
        }
        std::printf("frame %lld %.3f %016llx\n", started, double(black) / double(total),
                    static_cast<unsigned long long>(hash));

        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping);
        event.xclient.data.l[1] = serial; // stands in for the time stamp, which the answer carries back
        event.xclient.data.l[2] = static_cast<long>(target);
        if (!targetGone) {
            sent[serial++] = nowMs();
            XSendEvent(display, target, False, NoEventMask, &event);
        }
        XFlush(display);

        while (XPending(display)) {
            XEvent answer;
            XNextEvent(display, &answer);
            if (answer.type == CreateNotify) {
                created.push_back(answer.xcreatewindow.window);
            } else if (answer.type == DestroyNotify && answer.xdestroywindow.window == target) {
                // What was sent to it is never answered.
                targetGone = true;
                for (const auto& [id, at] : sent) {
                    std::printf("ping %lld lost\n", at);
                }
                sent.clear();
            } else if (answer.type == ClientMessage && static_cast<Atom>(answer.xclient.data.l[0]) == ping) {
                const auto it = sent.find(answer.xclient.data.l[1]);
                if (it != sent.end()) {
                    std::printf("ping %lld %lld\n", it->second, nowMs());
                    sent.erase(it);
                }
            }
        }
        if (targetGone) {
            for (const Window candidate : created) {
                XWindowAttributes size;
                if (windowPid(display, candidate) == owner && XGetWindowAttributes(display, candidate, &size) &&
                    size.width >= width && size.height >= height) {
                    target = candidate;
                    targetGone = false;
                    XSelectInput(display, target, StructureNotifyMask);
                    std::printf("window %lld %lu\n", nowMs(), target);
                    break;
                }
            }
        }
        std::fflush(stdout);
        const long long left = started + interval - nowMs();
        if (left > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
        }
    }
    // Pings still unanswered at the end count as answered then.
    for (const auto& [id, at] : sent) {
        std::printf("ping %lld %lld\n", at, nowMs());
    }
    XShmDetach(display, &shm);
    XDestroyImage(image);
    shmdt(shm.shmaddr);
    XCloseDisplay(display);
    return 0;
}
