// The trace log: "os2trace.log" in the root of the boot drive, written only while the
// environment variable "TWJE_DBG" is "ON" (in any case). Each text is appended unchanged by
// one open, write and close; a text has no implicit line end. Safe from any thread.
#ifndef VELMOR_TRACE_H
#define VELMOR_TRACE_H

namespace velmor {

void writeTrace(const char* text);

// Formats into a private text of at most 1023 characters (longer texts are cut) and passes
// it to writeTrace.
void traceFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What "%s" shows for a missing text.
inline const char* orNull(const char* text) { return text ? text : "(null)"; }

// The trace path in use: "E:\os2trace.log" until the first trace call fixes its drive.
const char* tracePath();

}  // namespace velmor

#endif
