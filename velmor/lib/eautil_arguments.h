// The argument block that starts EAUTIL.EXE to split a file's extended attributes into a
// hold file or to join them back. Pure: no OS/2 call.
#ifndef VELMOR_EAUTIL_ARGUMENTS_H
#define VELMOR_EAUTIL_ARGUMENTS_H

#include <string>

namespace velmor {

// Both names quoted, one blank apart, then " /S /R /P" (split: write the file's EAs to the
// hold file, replacing it, keeping the file's EAs) or " /J /O /P" (join: attach the hold
// file's EAs to the file, overwriting existing ones, keeping the hold file).
std::string eautilArguments(const char* dataFile, const char* holdFile, bool split);

// The DosExecPgm block: "EAUTIL", a zero byte, the arguments, a zero byte and a final zero.
std::string eautilArgumentBlock(const std::string& arguments);

// A name that could leave its quotes (it holds a double quote) and so change the
// arguments EAUTIL receives is refused. OS/2 file names never hold one.
bool isQuotableFileName(const char* name);

}  // namespace velmor

#endif
