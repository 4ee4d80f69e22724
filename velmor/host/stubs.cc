// Calls of the simulated machine that are not implemented yet.
#include "os2/os2.h"

extern "C" {
// Each Dos call in this block except DosError fails with ERROR_NOT_SUPPORTED and leaves its
// arguments alone: a handle, count or buffer that the caller passed by pointer keeps what it held
// before. The return code must therefore be tested before an output is used.
APIRET DosOpen(PCSZ, PHFILE, PULONG, ULONG, ULONG, ULONG, ULONG, PEAOP2) { return ERROR_NOT_SUPPORTED; }
APIRET DosClose(HFILE) { return ERROR_NOT_SUPPORTED; }
APIRET DosRead(HFILE, PVOID, ULONG, PULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosWrite(HFILE, CPVOID, ULONG, PULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosSetFilePtr(HFILE, LONG, ULONG, PULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosQueryFileInfo(HFILE, ULONG, PVOID, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosSetFileInfo(HFILE, ULONG, PVOID, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosQueryPathInfo(PCSZ, ULONG, PVOID, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosSetPathInfo(PCSZ, ULONG, PVOID, ULONG, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosFindFirst(PCSZ, PHDIR, ULONG, PVOID, ULONG, PULONG, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosFindNext(HDIR, PVOID, ULONG, PULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosFindClose(HDIR) { return ERROR_NOT_SUPPORTED; }
APIRET DosCreateDir(PCSZ, PEAOP2) { return ERROR_NOT_SUPPORTED; }
APIRET DosDeleteDir(PCSZ) { return ERROR_NOT_SUPPORTED; }
APIRET DosDelete(PCSZ) { return ERROR_NOT_SUPPORTED; }
APIRET DosForceDelete(PCSZ) { return ERROR_NOT_SUPPORTED; }
APIRET DosQueryCurrentDisk(PULONG, PULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosQueryFSInfo(ULONG, ULONG, PVOID, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosQueryFSAttach(PCSZ, ULONG, ULONG, PFSQBUFFER2, PULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosDevIOCtl(HFILE, ULONG, ULONG, PVOID, ULONG, PULONG, PVOID, ULONG, PULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosQuerySysInfo(ULONG, ULONG, PVOID, ULONG) { return ERROR_NOT_SUPPORTED; }
// Unlike the other Dos calls here it reports success, though it ignores its flags, so a caller
// that checks the result carries on.
APIRET DosError(ULONG) { return NO_ERROR; }
APIRET DosScanEnv(PCSZ, PCSZ*) { return ERROR_NOT_SUPPORTED; }
APIRET DosExecPgm(PCHAR, LONG, ULONG, PCSZ, PCSZ, PRESULTCODES, PCSZ) { return ERROR_NOT_SUPPORTED; }
APIRET DosStartSession(PSTARTDATA, PULONG, PPID) { return ERROR_NOT_SUPPORTED; }
APIRET DosLoadModule(PSZ, ULONG, PCSZ, PHMODULE) { return ERROR_NOT_SUPPORTED; }
APIRET DosQueryProcAddr(HMODULE, ULONG, PCSZ, PFN*) { return ERROR_NOT_SUPPORTED; }
APIRET DosFreeModule(HMODULE) { return ERROR_NOT_SUPPORTED; }
APIRET DosAllocMem(PPVOID, ULONG, ULONG) { return ERROR_NOT_SUPPORTED; }
APIRET DosFreeMem(PVOID) { return ERROR_NOT_SUPPORTED; }
// Nonzero, because 0 is the null handle by which WinInitialize reports failure; startup code gets
// past this point and meets its first failure in a later call.
HAB WinInitialize(ULONG) { return 1; }
BOOL WinTerminate(HAB) { return TRUE; }
// The profile calls return no error code: a zero handle, FALSE or a zero length is their failure.
HINI PrfOpenProfile(HAB, PCSZ) { return 0; }
BOOL PrfCloseProfile(HINI) { return FALSE; }
BOOL PrfQueryProfile(HAB, PPRFPROFILE) { return FALSE; }
BOOL PrfQueryProfileSize(HINI, PCSZ, PCSZ, PULONG) { return FALSE; }
// Zero bytes copied. The default string is not copied either, so the buffer stays as it was even
// when the caller supplied a default.
ULONG PrfQueryProfileString(HINI, PCSZ, PCSZ, PCSZ, PVOID, ULONG) { return 0; }
BOOL PrfWriteProfileString(HINI, PCSZ, PCSZ, PCSZ) { return FALSE; }
BOOL PrfQueryProfileData(HINI, PCSZ, PCSZ, PVOID, PULONG) { return FALSE; }
BOOL PrfWriteProfileData(HINI, PCSZ, PCSZ, CPVOID, ULONG) { return FALSE; }
HOBJECT WinCreateObject(PCSZ, PCSZ, PCSZ, PCSZ, ULONG) { return 0; }
HOBJECT WinQueryObject(PCSZ) { return 0; }
BOOL WinDestroyObject(HOBJECT) { return FALSE; }
BOOL WinQueryObjectPath(HOBJECT, PSZ, ULONG) { return FALSE; }
BOOL WinQueryActiveDesktopPathname(PSZ, ULONG) { return FALSE; }
// These report ULS codes, not APIRET values, and do not set the object pointer, not even to null.
int UniCreateUconvObject(UniChar*, UconvObject*) { return ULS_UNSUPPORTED; }
int UniFreeUconvObject(UconvObject) { return ULS_UNSUPPORTED; }
int UniUconvToUcs(UconvObject, void**, size_t*, UniChar**, size_t*, size_t*) { return ULS_UNSUPPORTED; }
int UniUconvFromUcs(UconvObject, UniChar**, size_t*, void**, size_t*, size_t*) { return ULS_UNSUPPORTED; }
int UniCreateLocaleObject(int, const void*, LocaleObject*) { return ULS_UNSUPPORTED; }
int UniFreeLocaleObject(LocaleObject) { return ULS_UNSUPPORTED; }
// Answers 0 for any string, without reading the pointer.
size_t UniStrlen(const UniChar*) { return 0; }
// Hands back the destination, as the real function does, so nested calls keep a usable pointer;
// nothing is copied, and the text in it is the caller's old text.
UniChar* UniStrcpy(UniChar* a, const UniChar*) { return a; }
UniChar* UniStrcat(UniChar* a, const UniChar*) { return a; }
UniChar* UniStrrchr(const UniChar*, UniChar) { return nullptr; }
UniChar* UniStrupr(UniChar* a) { return a; }
}
