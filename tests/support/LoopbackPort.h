#pragma once

namespace fernholm::test {

// A port on 127.0.0.1 that nothing listens on right now, for a listener the test is about to
// start (often in another process). It is taken below the kernel's range for outgoing
// connections, so no connection made meanwhile by this or a parallel test can land on it, and
// held by a lock file for this process, so two tests running side by side never pick the same
// one. Where the kernel's range leaves no room below it, the kernel picks, as before.
int freeLoopbackPort();

} // namespace fernholm::test
