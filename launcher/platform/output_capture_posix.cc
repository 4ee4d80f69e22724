// The capture's pipes where the system offers no more than POSIX: a pipe keeps the size the
// system gives it, and every byte is read, also those that are not kept.
#include "platform/output_capture.h"

void enlargeCapturePipe(int) {}

unsigned long long dropPipeBytes(int, int, size_t) { return 0; }
