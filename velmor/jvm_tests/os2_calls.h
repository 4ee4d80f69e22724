// Test-side OS/2 calls on the simulated machine, made through the same API that VELMOR
// uses: file status, attributes and extended attributes.
#ifndef VELMOR_JVM_TESTS_OS2_CALLS_H
#define VELMOR_JVM_TESTS_OS2_CALLS_H

#include <string>

#include "os2/os2.h"

namespace velmor_test {

// FIL_STANDARD status; rc receives the call's code.
FILESTATUS3 pathStatus(const std::string& path, APIRET* rc = nullptr);
APIRET setAttributes(const std::string& path, ULONG attributes);
// cbList of FIL_QUERYEASIZE: 4 when the file has no EAs.
ULONG eaListSize(const std::string& path);
// Sets one EA (an empty value deletes it).
APIRET setEA(const std::string& path, const std::string& name, const std::string& value);
// The value of one EA ("" when the file lacks it); rc receives the call's code.
std::string readEA(const std::string& path, const std::string& name, APIRET* rc = nullptr);
// An EAT_ASCII value: type, length and text.
std::string asciiEA(const std::string& text);

}  // namespace velmor_test

#endif
