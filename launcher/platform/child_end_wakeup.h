// A descriptor that turns readable when a child of the launcher ends: the SIGCHLD handler
// writes a byte to a pipe. A wait for a child's end beside other events (its output, a
// termination signal) thus needs no polling delay. Installed on first use for the whole
// process and kept (SA_RESTART, so that other system calls go on as before). Private to
// launcher/platform.
#ifndef LAUNCHER_PLATFORM_CHILD_END_WAKEUP_H
#define LAUNCHER_PLATFORM_CHILD_END_WAKEUP_H

// The read end of the pipe; -1 when it could not be made (callers then poll by time).
int childEndDescriptor();
// Empties the pipe; then a child that ends makes it readable again.
void drainChildEnds();
// Waits at most the milliseconds given for a child of the launcher to end, and empties the
// pipe.
void awaitChildEnd(int milliseconds);

#endif  // LAUNCHER_PLATFORM_CHILD_END_WAKEUP_H
