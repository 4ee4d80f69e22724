// The OS/2 API as VELMOR uses it.
//
// Built for OS/2 (__OS2__), this header selects the toolkit's declarations and includes them.
// Everywhere else it declares the same types, records, constants, return codes and functions
// itself, on fixed-width integers, for the simulated OS/2 machine in velmor/host. Signatures
// follow OS/2's documented interface; APIENTRY (the system linkage) means nothing here.
//
// Records keep OS/2's layouts. Those that hold pointers have OS/2's sizes only where pointers
// are 32 bits wide; on a 64-bit host their fixed-width fields keep OS/2's offsets up to the
// first pointer, and the calls that take a record length (STARTDATA.Length, the EAOP2 buffer
// size) accept OS/2's 32-bit lengths as well as the host's sizeof.
#ifndef VELMOR_OS2_OS2_H
#define VELMOR_OS2_OS2_H

#if defined(__OS2__)

#define INCL_DOS
#define INCL_DOSERRORS
#define INCL_DOSDEVIOCTL
#define INCL_DOSSESMGR
#define INCL_DOSMODULEMGR
#define INCL_DOSMEMMGR
#define INCL_WIN
#define INCL_WINWORKPLACE
#define INCL_WINSHELLDATA
#include <os2.h>
#include <uconv.h>
#include <unidef.h>

#else  // the simulated machine

#include <stddef.h>
#include <stdint.h>

#define APIENTRY
#define EXPENTRY

typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint8_t UCHAR;
typedef uint8_t BYTE;
typedef char CHAR;
typedef ULONG BOOL;
typedef void VOID;

typedef ULONG* PULONG;
typedef LONG* PLONG;
typedef USHORT* PUSHORT;
typedef UCHAR* PUCHAR;
typedef BYTE* PBYTE;
typedef CHAR* PCHAR;
typedef CHAR* PSZ;
typedef const CHAR* PCSZ;
typedef void* PVOID;
typedef const void* CPVOID;
typedef void** PPVOID;
typedef BOOL* PBOOL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef ULONG APIRET;
typedef ULONG LHANDLE;
typedef LHANDLE HFILE;
typedef HFILE* PHFILE;
typedef LHANDLE HDIR;
typedef HDIR* PHDIR;
typedef LHANDLE HMODULE;
typedef HMODULE* PHMODULE;
typedef ULONG PID;
typedef PID* PPID;
typedef ULONG TID;
typedef LHANDLE HAB;
typedef LHANDLE HINI;
typedef LHANDLE HOBJECT;
typedef LHANDLE HWND;
// OS/2 declares PFN as an unprototyped function pointer. Here it is void(void), the type from
// which a cast to the real entry-point type draws no -Wcast-function-type warning.
typedef void (APIENTRY* PFN)(void);

// Unicode (ULS) types.
typedef uint16_t UniChar;
typedef struct UconvObjectData* UconvObject;
typedef struct LocaleObjectData* LocaleObject;

#define CCHMAXPATH 260
#define CCHMAXPATHCOMP 256

// ---------------------------------------------------------------------------------------------
// Return codes: OS/2's numbers, one list (macros, as the toolkit has them, so that they mix
// with APIRET values freely). The ULS_ codes are those of the Unicode functions.
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_ACCESS 12
#define ERROR_INVALID_DATA 13
#define ERROR_INVALID_DRIVE 15
#define ERROR_CURRENT_DIRECTORY 16
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_NO_MORE_FILES 18
#define ERROR_WRITE_PROTECT 19
#define ERROR_NOT_READY 21
#define ERROR_SEEK 25
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_GEN_FAILURE 31
#define ERROR_SHARING_VIOLATION 32
#define ERROR_LOCK_VIOLATION 33
#define ERROR_HANDLE_EOF 38
#define ERROR_HANDLE_DISK_FULL 39
#define ERROR_NOT_SUPPORTED 50
#define ERROR_BAD_NETPATH 53
#define ERROR_FILE_EXISTS 80
#define ERROR_CANNOT_MAKE 82
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INTERRUPT 95
#define ERROR_DISK_CHANGE 107
#define ERROR_DRIVE_LOCKED 108
#define ERROR_BROKEN_PIPE 109
#define ERROR_OPEN_FAILED 110
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_DISK_FULL 112
#define ERROR_NO_MORE_SEARCH_HANDLES 113
#define ERROR_INVALID_TARGET_HANDLE 114
#define ERROR_INVALID_CATEGORY 117
#define ERROR_CALL_NOT_IMPLEMENTED 120
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_NAME 123
#define ERROR_INVALID_LEVEL 124
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_BAD_PATHNAME 161
#define ERROR_INVALID_ORDINAL 182
#define ERROR_ALREADY_EXISTS 183
#define ERROR_INVALID_EXE_SIGNATURE 191
#define ERROR_BAD_EXE_FORMAT 193
#define ERROR_ENVVAR_NOT_FOUND 203
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_INVALID_EA_NAME 254
#define ERROR_EA_LIST_INCONSISTENT 255
#define ERROR_DIRECTORY 267
#define ERROR_EAS_DIDNT_FIT 275
#define ERROR_EA_FILE_CORRUPT 276
#define ERROR_EA_TABLE_FULL 277
#define ERROR_INVALID_EA_HANDLE 278
#define ERROR_EAS_NOT_SUPPORTED 282
#define ERROR_NEED_EAS_FOUND 283
#define ERROR_SMG_START_IN_BACKGROUND 457
#define ERROR_INVALID_ADDRESS 487

#define ULS_SUCCESS 0
#define ULS_OTHER 0x20401
#define ULS_ILLEGALSEQUENCE 0x20402
#define ULS_MAXFILESPERPROC 0x20403
#define ULS_MAXFILES 0x20404
#define ULS_NOOP 0x20405
#define ULS_BADOBJECT 0x20408
#define ULS_NOMEMORY 0x2040D
#define ULS_INVALID 0x2040E
#define ULS_BUFFERFULL 0x20412
#define ULS_RANGE 0x20413
#define ULS_UNSUPPORTED 0x20414

// ---------------------------------------------------------------------------------------------
// Files.

// DosOpen open flags (fsOpenFlags).
#define OPEN_ACTION_FAIL_IF_EXISTS 0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS 0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS 0x0002
#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_CREATE_IF_NEW 0x0010

// DosOpen open mode (fsOpenMode).
#define OPEN_ACCESS_READONLY 0x0000
#define OPEN_ACCESS_WRITEONLY 0x0001
#define OPEN_ACCESS_READWRITE 0x0002
#define OPEN_SHARE_DENYREADWRITE 0x0010
#define OPEN_SHARE_DENYWRITE 0x0020
#define OPEN_SHARE_DENYREAD 0x0030
#define OPEN_SHARE_DENYNONE 0x0040
#define OPEN_FLAGS_NOINHERIT 0x0080
#define OPEN_FLAGS_NO_LOCALITY 0x0000
#define OPEN_FLAGS_SEQUENTIAL 0x0100
#define OPEN_FLAGS_RANDOM 0x0200
#define OPEN_FLAGS_RANDOMSEQUENTIAL 0x0300
#define OPEN_FLAGS_NO_CACHE 0x1000
#define OPEN_FLAGS_FAIL_ON_ERROR 0x2000
#define OPEN_FLAGS_WRITE_THROUGH 0x4000
#define OPEN_FLAGS_DASD 0x8000

// DosOpen action taken.
#define FILE_EXISTED 0x0001
#define FILE_CREATED 0x0002
#define FILE_TRUNCATED 0x0003

// File attributes.
#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020
#define MUST_HAVE_READONLY (FILE_READONLY << 8)
#define MUST_HAVE_HIDDEN (FILE_HIDDEN << 8)
#define MUST_HAVE_SYSTEM (FILE_SYSTEM << 8)
#define MUST_HAVE_DIRECTORY (FILE_DIRECTORY << 8)
#define MUST_HAVE_ARCHIVED (FILE_ARCHIVED << 8)

// DosSetFilePtr methods.
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// Information levels of DosQueryPathInfo, DosQueryFileInfo, DosSetPathInfo, DosFindFirst.
#define FIL_STANDARD 1
#define FIL_QUERYEASIZE 2
#define FIL_QUERYEASFROMLIST 3
#define FIL_QUERYFULLNAME 5

// DosSetPathInfo options.
#define DSPI_WRTTHRU 0x10

// DosFindFirst directory handles.
#define HDIR_SYSTEM 1
#define HDIR_CREATE ((HDIR)-1)

typedef struct _FDATE {
  USHORT day : 5;
  USHORT month : 4;
  USHORT year : 7;  // years since 1980
} FDATE;
typedef FDATE* PFDATE;

typedef struct _FTIME {
  USHORT twosecs : 5;
  USHORT minutes : 6;
  USHORT hours : 5;
} FTIME;
typedef FTIME* PFTIME;

typedef struct _FILESTATUS3 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
} FILESTATUS3;
typedef FILESTATUS3* PFILESTATUS3;

typedef struct _FILESTATUS4 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  ULONG cbList;  // size of the full EA list (FEA2LIST); 4 when the file has no EAs
} FILESTATUS4;
typedef FILESTATUS4* PFILESTATUS4;

// DosFindFirst/DosFindNext, level FIL_STANDARD. Entries are packed: each takes the fixed part,
// the name and its terminator, rounded up to 4 bytes, and oNextEntryOffset links them.
#pragma pack(push, 2)
typedef struct _FILEFINDBUF3 {
  ULONG oNextEntryOffset;
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  UCHAR cchName;
  CHAR achName[CCHMAXPATHCOMP];
} FILEFINDBUF3;
#pragma pack(pop)
typedef FILEFINDBUF3* PFILEFINDBUF3;

// ---------------------------------------------------------------------------------------------
// Extended attributes.

#define EAT_BINARY 0xFFFE
#define EAT_ASCII 0xFFFD
#define EAT_BITMAP 0xFFFB
#define EAT_METAFILE 0xFFFA
#define EAT_ICON 0xFFF9
#define EAT_EA 0xFFEE
#define EAT_MVMT 0xFFDF
#define EAT_MVST 0xFFDE
#define EAT_ASN1 0xFFDD
#define FEA_NEEDEA 0x80

typedef struct _GEA2 {
  ULONG oNextEntryOffset;
  BYTE cbName;
  CHAR szName[1];
} GEA2;
typedef GEA2* PGEA2;

typedef struct _GEA2LIST {
  ULONG cbList;
  GEA2 list[1];
} GEA2LIST;
typedef GEA2LIST* PGEA2LIST;

typedef struct _FEA2 {
  ULONG oNextEntryOffset;
  BYTE fEA;
  BYTE cbName;
  USHORT cbValue;
  CHAR szName[1];  // name, its terminator, then cbValue bytes of value
} FEA2;
typedef FEA2* PFEA2;

typedef struct _FEA2LIST {
  ULONG cbList;
  FEA2 list[1];
} FEA2LIST;
typedef FEA2LIST* PFEA2LIST;

typedef struct _EAOP2 {
  PGEA2LIST fpGEA2List;
  PFEA2LIST fpFEA2List;
  ULONG oError;
} EAOP2;
typedef EAOP2* PEAOP2;


// ---------------------------------------------------------------------------------------------
// Drives and file systems.

#define FSIL_ALLOC 1
#define FSIL_VOLSER 2
#define FSAIL_QUERYNAME 1
#define FSAIL_DEVNUMBER 2
#define FSAIL_DRVNUMBER 3
#define FSAT_CHARDEV 1
#define FSAT_PSEUDODEV 2
#define FSAT_LOCALDRV 3
#define FSAT_REMOTEDRV 4

typedef struct _FSALLOCATE {
  ULONG idFileSystem;
  ULONG cSectorUnit;
  ULONG cUnit;
  ULONG cUnitAvail;
  USHORT cbSector;
} FSALLOCATE;
typedef FSALLOCATE* PFSALLOCATE;

// Followed in memory by szName (cbName + 1 bytes), szFSDName (cbFSDName + 1), rgFSAData.
typedef struct _FSQBUFFER2 {
  USHORT iType;
  USHORT cbName;
  USHORT cbFSDName;
  USHORT cbFSAData;
  UCHAR szName[1];
  UCHAR szFSDName[1];
  UCHAR rgFSAData[1];
} FSQBUFFER2;
typedef FSQBUFFER2* PFSQBUFFER2;

// DosDevIOCtl.
#define IOCTL_DISK 0x0008
#define DSK_BLOCKREMOVABLE 0x0020

// DosQuerySysInfo indexes.
#define QSV_MAX_PATH_LENGTH 1
#define QSV_BOOT_DRIVE 5
#define QSV_VERSION_MAJOR 11
#define QSV_VERSION_MINOR 12
#define QSV_VERSION_REVISION 13

// DosError.
#define FERR_DISABLEHARDERR 0x0000
#define FERR_ENABLEHARDERR 0x0001
#define FERR_ENABLEEXCEPTION 0x0000
#define FERR_DISABLEEXCEPTION 0x0002

// ---------------------------------------------------------------------------------------------
// Programs, sessions, modules, memory.

#define EXEC_SYNC 0
#define EXEC_ASYNC 1
#define EXEC_ASYNCRESULT 2

#define TC_EXIT 0
#define TC_HARDERROR 1
#define TC_TRAP 2
#define TC_KILLPROCESS 3

typedef struct _RESULTCODES {
  ULONG codeTerminate;
  ULONG codeResult;
} RESULTCODES;
typedef RESULTCODES* PRESULTCODES;

#define SSF_RELATED_INDEPENDENT 0
#define SSF_RELATED_CHILD 1
#define SSF_FGBG_FORE 0
#define SSF_FGBG_BACK 1
#define SSF_TRACEOPT_NONE 0
#define SSF_INHERTOPT_SHELL 0
#define SSF_INHERTOPT_PARENT 1
#define SSF_TYPE_DEFAULT 0
#define SSF_TYPE_FULLSCREEN 1
#define SSF_TYPE_WINDOWABLEVIO 2
#define SSF_TYPE_PM 3
#define SSF_TYPE_VDM 4
#define SSF_CONTROL_VISIBLE 0x0000
#define SSF_CONTROL_INVISIBLE 0x0001
#define SSF_CONTROL_MAXIMIZE 0x0002
#define SSF_CONTROL_MINIMIZE 0x0004
#define SSF_CONTROL_NOAUTOCLOSE 0x0008
#define SSF_CONTROL_SETPOS 0x8000

typedef struct _STARTDATA {
  USHORT Length;  // 60 for the full record, as on OS/2
  USHORT Related;
  USHORT FgBg;
  USHORT TraceOpt;
  PSZ PgmTitle;
  PSZ PgmName;
  PBYTE PgmInputs;
  PBYTE TermQ;
  PBYTE Environment;
  USHORT InheritOpt;
  USHORT SessionType;
  PSZ IconFile;
  ULONG PgmHandle;
  USHORT PgmControl;
  USHORT InitXPos;
  USHORT InitYPos;
  USHORT InitXSize;
  USHORT InitYSize;
  USHORT Reserved;
  PSZ ObjectBuffer;
  ULONG ObjectBuffLen;
} STARTDATA;
typedef STARTDATA* PSTARTDATA;


#define PAG_READ 0x0001
#define PAG_WRITE 0x0002
#define PAG_EXECUTE 0x0004
#define PAG_GUARD 0x0008
#define PAG_COMMIT 0x0010
#define OBJ_TILE 0x0040
#define fPERM (PAG_EXECUTE | PAG_READ | PAG_WRITE)

// ---------------------------------------------------------------------------------------------
// Presentation Manager: profiles and the Workplace Shell.

#define HINI_PROFILE ((HINI)0)
#define HINI_USERPROFILE ((HINI)-1L)
#define HINI_SYSTEMPROFILE ((HINI)-2L)
#define HINI_USER HINI_USERPROFILE
#define HINI_SYSTEM HINI_SYSTEMPROFILE

typedef struct _PRFPROFILE {
  ULONG cchUserName;
  PSZ pszUserName;
  ULONG cchSysName;
  PSZ pszSysName;
} PRFPROFILE;
typedef PRFPROFILE* PPRFPROFILE;

#define CO_FAILIFEXISTS 0
#define CO_REPLACEIFEXISTS 1
#define CO_UPDATEIFEXISTS 2

// ---------------------------------------------------------------------------------------------
// Unicode (ULS).

#define UNI_TOKEN_POINTER 1
#define UNI_MBS_STRING_POINTER 3
#define UNI_UCS_STRING_POINTER 2

// ---------------------------------------------------------------------------------------------
// Layout checks: the records that the library reads or fills byte-wise.
#ifdef __cplusplus
#define OS2_STATIC_ASSERT(cond, text) static_assert(cond, text)
#else
#define OS2_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif
OS2_STATIC_ASSERT(sizeof(FDATE) == 2 && sizeof(FTIME) == 2, "FDATE and FTIME are 16-bit words");
OS2_STATIC_ASSERT(sizeof(FILESTATUS3) == 24, "FILESTATUS3 is 24 bytes");
OS2_STATIC_ASSERT(sizeof(FILESTATUS4) == 28, "FILESTATUS4 is 28 bytes");
OS2_STATIC_ASSERT(offsetof(FILESTATUS4, cbList) == 24, "cbList follows FILESTATUS3");
OS2_STATIC_ASSERT(sizeof(FILEFINDBUF3) == 286, "FILEFINDBUF3 is 286 bytes");
OS2_STATIC_ASSERT(offsetof(FILEFINDBUF3, achName) == 29, "achName at 29");
OS2_STATIC_ASSERT(sizeof(FSALLOCATE) == 20, "FSALLOCATE is 20 bytes");
OS2_STATIC_ASSERT(offsetof(FSQBUFFER2, szName) == 8, "FSQBUFFER2 names start at 8");
OS2_STATIC_ASSERT(sizeof(GEA2) == 8 && offsetof(GEA2, szName) == 5, "GEA2 layout");
OS2_STATIC_ASSERT(offsetof(GEA2LIST, list) == 4, "GEA2LIST layout");
OS2_STATIC_ASSERT(sizeof(FEA2) == 12 && offsetof(FEA2, szName) == 8, "FEA2 layout");
OS2_STATIC_ASSERT(offsetof(FEA2LIST, list) == 4, "FEA2LIST layout");
OS2_STATIC_ASSERT(sizeof(RESULTCODES) == 8, "RESULTCODES is 8 bytes");
OS2_STATIC_ASSERT(offsetof(STARTDATA, PgmTitle) == 8, "STARTDATA fixed head");
#if UINTPTR_MAX == 0xFFFFFFFFu
OS2_STATIC_ASSERT(sizeof(STARTDATA) == 60, "STARTDATA is 60 bytes");
OS2_STATIC_ASSERT(sizeof(EAOP2) == 12, "EAOP2 is 12 bytes");
OS2_STATIC_ASSERT(sizeof(PRFPROFILE) == 16, "PRFPROFILE is 16 bytes");
#endif

// ---------------------------------------------------------------------------------------------
// Functions.
#ifdef __cplusplus
extern "C" {
#endif

// Files and directories.
APIRET APIENTRY DosOpen(PCSZ pszFileName, PHFILE pHf, PULONG pulAction, ULONG cbFile,
                        ULONG ulAttribute, ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2);
APIRET APIENTRY DosClose(HFILE hFile);
APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET APIENTRY DosWrite(HFILE hFile, CPVOID pBuffer, ULONG cbWrite, PULONG pcbActual);
APIRET APIENTRY DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual);
APIRET APIENTRY DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
APIRET APIENTRY DosSetFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);
APIRET APIENTRY DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf,
                                 ULONG cbInfoBuf);
APIRET APIENTRY DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf,
                               ULONG cbInfoBuf, ULONG flOptions);
APIRET APIENTRY DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf,
                             ULONG cbBuf, PULONG pcFileNames, ULONG ulInfoLevel);
APIRET APIENTRY DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames);
APIRET APIENTRY DosFindClose(HDIR hDir);
APIRET APIENTRY DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2);
APIRET APIENTRY DosDeleteDir(PCSZ pszDir);
APIRET APIENTRY DosDelete(PCSZ pszFile);
APIRET APIENTRY DosForceDelete(PCSZ pszFile);

// Drives, devices, system.
APIRET APIENTRY DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
APIRET APIENTRY DosQueryFSInfo(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf);
APIRET APIENTRY DosQueryFSAttach(PCSZ pszDeviceName, ULONG ulOrdinal, ULONG ulFSAInfoLevel,
                                 PFSQBUFFER2 pfsqb, PULONG pcbBuffLength);
APIRET APIENTRY DosDevIOCtl(HFILE hDevice, ULONG category, ULONG function, PVOID pParams,
                            ULONG cbParmLenMax, PULONG pcbParmLen, PVOID pData,
                            ULONG cbDataLenMax, PULONG pcbDataLen);
APIRET APIENTRY DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);
APIRET APIENTRY DosError(ULONG error);
APIRET APIENTRY DosScanEnv(PCSZ pszName, PCSZ* ppszValue);

// Programs, sessions, modules, memory.
APIRET APIENTRY DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv,
                           PRESULTCODES pRes, PCSZ pName);
APIRET APIENTRY DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid);
APIRET APIENTRY DosLoadModule(PSZ pszName, ULONG cbName, PCSZ pszModname, PHMODULE phmod);
APIRET APIENTRY DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN* ppfn);
APIRET APIENTRY DosFreeModule(HMODULE hmod);
APIRET APIENTRY DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag);
APIRET APIENTRY DosFreeMem(PVOID pb);

// Presentation Manager anchor block.
HAB APIENTRY WinInitialize(ULONG flOptions);
BOOL APIENTRY WinTerminate(HAB hab);

// Profiles.
HINI APIENTRY PrfOpenProfile(HAB hab, PCSZ pszFileName);
BOOL APIENTRY PrfCloseProfile(HINI hini);
BOOL APIENTRY PrfQueryProfile(HAB hab, PPRFPROFILE pPrfProfile);
BOOL APIENTRY PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen);
ULONG APIENTRY PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault,
                                     PVOID pBuffer, ULONG cchBufferMax);
BOOL APIENTRY PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);
BOOL APIENTRY PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer,
                                  PULONG pulBufferLength);
BOOL APIENTRY PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, CPVOID pData,
                                  ULONG cchDataLen);

// Workplace Shell.
HOBJECT APIENTRY WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString,
                                 PCSZ pszLocation, ULONG ulFlags);
HOBJECT APIENTRY WinQueryObject(PCSZ pszObjectID);
BOOL APIENTRY WinDestroyObject(HOBJECT hObject);
BOOL APIENTRY WinQueryObjectPath(HOBJECT hobject, PSZ pszPathName, ULONG ulSize);
BOOL APIENTRY WinQueryActiveDesktopPathname(PSZ pszPathName, ULONG ulSize);

// Unicode conversion and strings.
int APIENTRY UniCreateUconvObject(UniChar* code_set, UconvObject* uobj);
int APIENTRY UniFreeUconvObject(UconvObject uobj);
int APIENTRY UniUconvToUcs(UconvObject uobj, void** inbuf, size_t* inbytesleft, UniChar** outbuf,
                           size_t* outcharsleft, size_t* subst);
int APIENTRY UniUconvFromUcs(UconvObject uobj, UniChar** inbuf, size_t* incharsleft,
                             void** outbuf, size_t* outbytesleft, size_t* subst);
int APIENTRY UniCreateLocaleObject(int locale_spec_type, const void* locale_spec,
                                   LocaleObject* locale_object);
int APIENTRY UniFreeLocaleObject(LocaleObject locale_object);
size_t APIENTRY UniStrlen(const UniChar* ucs);
UniChar* APIENTRY UniStrcpy(UniChar* ucs1, const UniChar* ucs2);
UniChar* APIENTRY UniStrcat(UniChar* ucs1, const UniChar* ucs2);
UniChar* APIENTRY UniStrrchr(const UniChar* ucs, UniChar uc);
UniChar* APIENTRY UniStrupr(UniChar* ucs);

#ifdef __cplusplus
}
#endif

#endif  // !__OS2__

// Record lengths as OS/2 lays the records out (32-bit pointers): STARTDATA's full Length, and
// the EAOP2 size that the path and file information calls accept beside sizeof(EAOP2).
#define STARTDATA_OS2_SIZE 60
#define EAOP2_OS2_SIZE 12

// ---------------------------------------------------------------------------------------------
// Entry points of the optional system modules that VELMOR loads at run time (WPINSTAL.DLL,
// NETAPI32.DLL). No toolkit header declares them; these are the contracts VELMOR relies on.
// Every argument is 32 bits wide on OS/2.

// WPINSTAL.DLL "InstLocateFeature": the result is handed on unchanged.
typedef ULONG(APIENTRY* PFN_INSTLOCATEFEATURE)(PSZ pszFeatureId, PSZ pszStartFolder);
// WPINSTAL.DLL "InstResolveVariables": with no buffer, *pulLength receives the length of the
// resolved text; with a buffer of *pulLength + 1 bytes, the text and its terminator. 0 is success.
typedef ULONG(APIENTRY* PFN_INSTRESOLVEVARIABLES)(ULONG ulValue, PSZ pszVariable, PSZ pszBuffer,
                                                  PULONG pulLength, ULONG flFlag);
// NETAPI32.DLL "Net32EnumRIPLMachine": entries of RIPL_MACHINE_ENTRY_SIZE bytes into pbBuffer;
// *pcEntries receives the number of entries written. 0 is success (a 16-bit code).
typedef USHORT(APIENTRY* PFN_NET32ENUMRIPLMACHINE)(PCSZ pszServer, ULONG ulLevel, ULONG ulFlags,
                                                   PBYTE pbBuffer, ULONG cbBuffer,
                                                   PULONG pcEntriesRead, PULONG pcEntries);
// NETAPI32.DLL "Net32ShareGetInfo", level 2: the 32-bit address of the share's directory path
// at SHARE_INFO_2_PATH_OFFSET; the path itself lies inside pbBuffer.
typedef USHORT(APIENTRY* PFN_NET32SHAREGETINFO)(PCSZ pszServer, PCSZ pszNetName, ULONG ulLevel,
                                                PBYTE pbBuffer, ULONG cbBuffer,
                                                PULONG pcbTotalAvail);

#define RIPL_MACHINE_ENTRY_SIZE 58
#define RIPL_MACHINE_BOOT_DRIVE_OFFSET 34
#define SHARE_INFO_2_PATH_OFFSET 26

#endif  // VELMOR_OS2_OS2_H
