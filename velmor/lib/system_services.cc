// System services: the process environment, a command started after the installer ends,
// the OS/2 feature installer (WPINSTAL.DLL) and the remote-boot clients of the LAN server
// (NETAPI32.DLL). Both libraries are loaded on first need and may be missing.
#include <cstring>
#include <jni.h>
#include <memory>
#include <string>
#include <vector>

#include "com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl.h"
#include "com_zyn_wizard_platform_os2_OS2RIPLService.h"
#include "com_zyn_wizard_platform_os2_OS2SystemUtilServiceImpl.h"
#include "drives.h"
#include "library_state.h"
#include "native_strings.h"
#include "network_records.h"
#include "os2/os2.h"
#include "owned_buffer.h"
#include "service_exception.h"
#include "trace.h"

using namespace velmor;

namespace {

const char kRiplServiceClass[] = "com/zyn/wizard/platform/os2/OS2RIPLService";

// An entry point as its contract types it (through the generic function pointer type, which
// the compilers accept for such casts).
template <typename Function>
Function entryPoint(PFN address) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(address));
}

// Loads `moduleName` and its two entry points into `module` unless it is available already.
// Two threads arriving together load it once; a failed attempt leaves it unavailable for
// the next caller to try again.
int loadOptionalModule(OptionalModule& module, const char* moduleName, const char* firstEntry,
                       const char* secondEntry, int traceNumber, const char* entryText,
                       const char* exitText, const char* foundText) {
  std::lock_guard<std::mutex> lock(module.loading);
  if (module.available) {
    return 1;
  }
  writeTrace(entryText);
  char failure[256] = {};
  HMODULE handle = 0;
  int result = 0;
  APIRET rc = DosLoadModule(failure, sizeof failure, moduleName, &handle);
  if (rc != NO_ERROR) {
    traceFormat("%d:   DosLoadModule failed ...rc=%i\n", traceNumber, static_cast<int>(rc));
  } else {
    PFN first = nullptr;
    PFN second = nullptr;
    if (DosQueryProcAddr(handle, 0, firstEntry, &first) == NO_ERROR &&
        DosQueryProcAddr(handle, 0, secondEntry, &second) == NO_ERROR && first && second) {
      module.handle = handle;
      module.first = first;
      module.second = second;
      module.available = true;
      result = 1;
      if (foundText) {
        writeTrace(foundText);
      }
    } else {
      DosFreeModule(handle);  // retried later: one handle per attempt would pile up
    }
  }
  writeTrace(exitText);
  return result;
}

int getFIFunctions() {
  return loadOptionalModule(libraryState().featureInstaller, "WPINSTAL.DLL",
                            "InstResolveVariables", "InstLocateFeature", 247,
                            "<_getFIFunctions\n", "_getFIFunctions>\n", nullptr);
}

int getNetApi32() {
  return loadOptionalModule(libraryState().network, "NETAPI32.DLL", "Net32EnumRIPLMachine",
                            "Net32ShareGetInfo", 302, "<_getNetApi32\n", "_getNetApi32>\n",
                            "NETAPI32.DLL found successfully\n");
}

bool featureInstallerAvailable() {
  return libraryState().featureInstaller.available || getFIFunctions() == 1;
}

bool networkAvailable() { return libraryState().network.available || getNetApi32() == 1; }

// The buffer that NETAPI32.DLL fills: allocated from the system, zeroed, and freed whichever
// way the call that owns it ends.
class NetworkBuffer {
 public:
  NetworkBuffer() {
    m_result = DosAllocMem(&m_memory, kNetworkBufferSize, PAG_COMMIT | PAG_READ | PAG_WRITE);
    if (allocated()) {
      std::memset(m_memory, 0, kNetworkBufferSize);
    } else {
      traceFormat("Cannot allocate memory %d\n", static_cast<int>(m_result));
      m_memory = nullptr;
    }
  }
  ~NetworkBuffer() {
    if (m_memory != nullptr) DosFreeMem(m_memory);
  }
  NetworkBuffer(const NetworkBuffer&) = delete;
  NetworkBuffer& operator=(const NetworkBuffer&) = delete;

  bool allocated() const { return (m_result & 0xFFFF) == 0; }
  unsigned char* bytes() const { return static_cast<unsigned char*>(m_memory); }

 private:
  PVOID m_memory = nullptr;
  APIRET m_result = 0;
};

// Replaces the share name in `name` (260 bytes) with the share's directory.
bool findSharePath(char* name) {
  writeTrace("<_findSharePath\n");
  traceFormat("Determining Share path for %s\n", name);
  bool found = false;
  if (!networkAvailable()) {
    writeTrace("ZYN LAN DLL NETAPI32.DLL NOT found...\n");
  } else {
    const NetworkBuffer memory;
    if (!memory.allocated()) return false;
    unsigned char* buffer = memory.bytes();
    ULONG available = 0;
    const auto shareGetInfo =
        entryPoint<PFN_NET32SHAREGETINFO>(libraryState().network.second);
    const USHORT code =
        shareGetInfo(nullptr, name, 2, buffer, kNetworkBufferSize, &available);
    traceFormat("Return code for Net32ShareGetInfo is %d\n", static_cast<int>(code));
    std::string path;
    if (code == 0 && sharePath(buffer, kNetworkBufferSize, &path)) {
      const std::size_t length = path.size() < kNativeBuffer ? path.size() : kNativeBuffer - 1;
      std::memcpy(name, path.c_str(), length);
      name[length] = '\0';
      traceFormat("Sharename resolves to %s\n", name);
      found = true;
    }
  }
  writeTrace("_findSharePath>\n");
  return found;
}


// The static fields of OS2RIPLService that findAllClients fills in. Only the class and
// isRIPLenabled are required; a missing directory field leaves that directory out.
struct RiplServiceFields {
  jclass service = nullptr;
  jfieldID enabled = nullptr;
  jfieldID shared = nullptr;
  jfieldID specific = nullptr;
};

// Looks up the class and its fields, tracing each one missing; false without the class or
// isRIPLenabled.
bool findRiplServiceFields(JNIEnv* env, RiplServiceFields& fields) {
  fields.service = env->FindClass(kRiplServiceClass);
  if (fields.service == nullptr) {
    env->ExceptionClear();
    writeTrace("Could not find class OS2RIPLService\n");
    return false;
  }
  // Each lookup that fails leaves a pending exception, cleared before the next JNI call.
  auto staticField = [&](const char* name, const char* signature) {
    jfieldID field = env->GetStaticFieldID(fields.service, name, signature);
    if (field == nullptr) {
      env->ExceptionClear();
      traceFormat("Could not find static field %s in class OS2RIPLService\n", name);
    }
    return field;
  };
  fields.enabled = staticField("isRIPLenabled", "Z");
  if (fields.enabled == nullptr) return false;
  staticField("isRIPLselected", "Z");
  fields.shared = staticField("topClientShared", "Ljava/lang/String;");
  fields.specific = staticField("topClientSpecific", "Ljava/lang/String;");
  return true;
}

// The remote-boot clients that NETAPI32.DLL lists into the buffer; false when it fails.
bool enumerateRiplClients(const NetworkBuffer& memory, std::vector<RiplClient>& clients) {
  const auto enumerate = entryPoint<PFN_NET32ENUMRIPLMACHINE>(libraryState().network.first);
  ULONG entriesRead = 0;
  ULONG entries = 0;
  const USHORT code =
      enumerate(nullptr, 2, 1, memory.bytes(), kNetworkBufferSize, &entriesRead, &entries);
  traceFormat("Return code is %d\n", static_cast<int>(code));
  if (code != 0) {
    traceFormat(" RIPL query return code:  %d\n", static_cast<int>(code));
    return false;
  }
  // Never more entries than the buffer holds, whatever count the library reports.
  clients = riplClients(memory.bytes(), kNetworkBufferSize, entries);
  return true;
}

// Sets a string field of the object when the class has it.
void setStringField(JNIEnv* env, jobject object, jfieldID field, jstring value) {
  if (field != nullptr) env->SetObjectField(object, field, value);
}

// The Java array of the clients; null when the class or the memory for the array is missing
// (nothing raised) or a client cannot be made (ServiceException raised).
jobjectArray clientArray(JNIEnv* env, const std::vector<RiplClient>& clients) {
  writeTrace("Finding OS2RIPLClient class\n");
  jclass clientClass = env->FindClass("com/zyn/wizard/platform/os2/OS2RIPLClient");
  jobjectArray result =
      clientClass ? env->NewObjectArray(static_cast<jsize>(clients.size()), clientClass, nullptr)
                  : nullptr;
  if (result == nullptr) {
    env->ExceptionClear();
    return nullptr;
  }
  writeTrace("OS2RIPLClient Array created\n");
  traceFormat("Number of Elements in OS2RIPLClient array %d\n", static_cast<int>(clients.size()));
  if (clients.empty()) return result;
  // Looked up once for all the clients.
  jmethodID constructor = env->GetMethodID(clientClass, "<init>", "()V");
  if (constructor == nullptr) {
    writeTrace("Method ID is null\n");
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  auto field = [&](const char* name) {
    jfieldID id = env->GetFieldID(clientClass, name, "Ljava/lang/String;");
    if (id == nullptr) env->ExceptionClear();
    return id;
  };
  const jfieldID nameField = field("ClientName");
  const jfieldID driveField = field("BootDrive");
  for (std::size_t i = 0; i < clients.size(); ++i) {
    jobject client = env->NewObject(clientClass, constructor);
    if (client == nullptr) {
      writeTrace("Cannot create OS2RIPLClient object \n");
      // An exception of the constructor (or the JVM's lack of memory) goes to the caller as
      // it is.
      if (!env->ExceptionCheck()) {
        throwServiceException(env, kGeneralFailure);
      }
      return nullptr;
    }
    traceFormat("%s\n", clients[i].name.c_str());
    jstring name = nativeToJstring(env, clients[i].name.c_str());
    setStringField(env, client, nameField, name);
    traceFormat("%s\n", clients[i].bootDrive.c_str());
    jstring bootDrive = nativeToJstring(env, clients[i].bootDrive.c_str());
    setStringField(env, client, driveField, bootDrive);
    env->SetObjectArrayElement(result, static_cast<jsize>(i), client);
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(bootDrive);
    env->DeleteLocalRef(client);
  }
  return result;
}

// Puts the directories of the shares RPLFILES and WRKFILES into the service's static fields.
void publishShareDirectories(JNIEnv* env, const RiplServiceFields& fields) {
  struct Share {
    const char* name;
    const char* found;
    jfieldID field;
  };
  const Share shares[] = {{"RPLFILES", "Client-shared directory is %s\n", fields.shared},
                          {"WRKFILES", "Client-specific directory is %s\n", fields.specific}};
  for (const Share& share : shares) {
    char path[kNativeBuffer] = {};
    std::strcpy(path, share.name);
    if (findSharePath(path)) {
      traceFormat(share.found, path);
      if (share.field != nullptr) {
        jstring directory = nativeToJstring(env, path);
        env->SetStaticObjectField(fields.service, share.field, directory);
        env->DeleteLocalRef(directory);
      }
    } else {
      writeTrace("Update sharePath unsuccessful\n");
    }
  }
}

}  // namespace

extern "C" {

JNIEXPORT jstring JNICALL
Java_com_zyn_wizard_platform_os2_OS2SystemUtilServiceImpl_getEnvironmentVariable(JNIEnv* env,
                                                                                 jobject,
                                                                                 jstring jname) {
  // A missing name, or one that does not arrive whole, cannot be looked up: the general
  // code, as for any missing argument. The export writes no trace, not even then.
  char name[kNativeBuffer];
  if (jname == nullptr || jstringToNative(env, jname, name, sizeof name) != StringFit::kWhole) {
    jstring empty = nativeToJstring(env, "");
    throwServiceException(env, kGeneralFailure);
    return empty;
  }
  PCSZ value = nullptr;
  const APIRET rc = DosScanEnv(name, &value);
  if (rc == NO_ERROR && value != nullptr) {
    return nativeToJstring(env, value);
  }
  jstring empty = nativeToJstring(env, "");
  throwServiceException(env, rc == ERROR_ENVVAR_NOT_FOUND ? kEnvironmentVariableMissing
                                                          : kGeneralFailure);
  return empty;
}

JNIEXPORT void JNICALL
Java_com_zyn_wizard_platform_os2_OS2SystemUtilServiceImpl_execCmdAfterExit(JNIEnv* env, jobject,
                                                                           jstring jcommand) {
  writeTrace("<_execCmdAfterExit\n");
  if (jcommand == nullptr) {
    throwServiceException(env, kGeneralFailure);
    return;
  }
  // A cut command would be another command.
  char command[kNativeBuffer];
  if (!wholeArgument(env, jcommand, command, sizeof command, kGeneralFailure)) {
    return;
  }
  PCSZ comspec = nullptr;
  std::string program = "CMD.EXE";
  if (DosScanEnv("COMSPEC", &comspec) == NO_ERROR && comspec != nullptr) {
    program = comspec;
  }
  std::string inputs = sessionInputs(command);
  char objectBuffer[261] = {};
  STARTDATA start = {};
  start.Length = STARTDATA_OS2_SIZE;
  start.Related = SSF_RELATED_INDEPENDENT;
  start.FgBg = SSF_FGBG_BACK;
  start.TraceOpt = SSF_TRACEOPT_NONE;
  start.PgmTitle = nullptr;
  start.PgmName = &program[0];
  start.PgmInputs = reinterpret_cast<PBYTE>(&inputs[0]);
  start.TermQ = nullptr;
  start.Environment = nullptr;
  start.InheritOpt = SSF_INHERTOPT_SHELL;
  start.SessionType = SSF_TYPE_DEFAULT;
  start.IconFile = nullptr;
  start.PgmHandle = 0;
  start.PgmControl = SSF_CONTROL_INVISIBLE;
  start.ObjectBuffer = objectBuffer;
  start.ObjectBuffLen = sizeof objectBuffer;
  ULONG session = 0;
  PID process = 0;
  const APIRET rc = DosStartSession(&start, &session, &process);
  if (rc != NO_ERROR && rc != ERROR_SMG_START_IN_BACKGROUND) {
    traceFormat("DosStartSession error: return code = %u\n", static_cast<unsigned>(rc));
  }
  writeTrace("_execCmdAfterExit>\n");
}

JNIEXPORT jint JNICALL Java_com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl_getFIFeature(
    JNIEnv* env, jobject, jstring jfeature, jstring jstart) {
  char startFolder[kNativeBuffer] = "X:\\OS2\\INSTALL";
  writeTrace("<_getFIFeature\n");
  jint result = 0;
  if (!featureInstallerAvailable()) {
    writeTrace("Feature Install DLL WPINSTAL.DLL NOT found...\n");
  } else {
    writeTrace("FI is available...\n");
    if (jfeature == nullptr) {
      throwServiceException(env, kGeneralFailure);
      return 0;
    }
    char feature[kNativeBuffer];
    char given[kNativeBuffer] = {};
    if (!wholeArgument(env, jfeature, feature, sizeof feature, kGeneralFailure) ||
        (jstart != nullptr && !wholeArgument(env, jstart, given, sizeof given, kGeneralFailure))) {
      return 0;
    }
    if (given[0] != '\0') {
      std::memcpy(startFolder, given, sizeof given);
    } else {
      queryBootDrive(startFolder);
    }
    traceFormat("%d:   szFeatureID = %s, szStartFolder = %s.\n", 368, feature, startFolder);
    const auto locateFeature =
        entryPoint<PFN_INSTLOCATEFEATURE>(libraryState().featureInstaller.second);
    result = static_cast<jint>(locateFeature(feature, startFolder));
  }
  writeTrace("_getFIFeature>\n");
  return result;
}

JNIEXPORT jstring JNICALL
Java_com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl_resolveFIVariables(
    JNIEnv* env, jobject, jint value, jstring jvariable, jboolean flag) {
  writeTrace("<_resolveFIVariables\n");
  if (!featureInstallerAvailable()) {
    writeTrace("Feature Install DLL WPINSTAL.DLL NOT found...\n");
    writeTrace("_resolveFIVariables>\n");
    return nullptr;
  }
  writeTrace("FI is available...\n");
  if (jvariable == nullptr) {
    writeTrace("jsVariable invalid\n");
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  char variable[kNativeBuffer];
  if (!wholeArgument(env, jvariable, variable, sizeof variable, kGeneralFailure)) {
    return nullptr;
  }
  const auto resolve =
      entryPoint<PFN_INSTRESOLVEVARIABLES>(libraryState().featureInstaller.first);
  ULONG length = 0;
  ULONG rc = resolve(static_cast<ULONG>(value), variable, nullptr, &length, flag ? 1u : 0u);
  if (rc != 0) {
    traceFormat("%d:  InstResolveVariables returned %u\n", 433, static_cast<unsigned>(rc));
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  const std::size_t size = static_cast<std::size_t>(length) + 1;
  const std::unique_ptr<char[]> buffer = newBuffer<char>(size);
  if (buffer == nullptr) {
    traceFormat("%d:  malloc failed.\n", 442);
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  ULONG bufferLength = length;
  rc = resolve(static_cast<ULONG>(value), variable, buffer.get(), &bufferLength, flag ? 1u : 0u);
  if (rc != 0) {
    traceFormat("%d:  InstResolveVariables returned %u\n", 452, static_cast<unsigned>(rc));
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  buffer[size - 1] = '\0';  // the text ends within the buffer whatever the library wrote
  jstring result = nativeToJstring(env, buffer.get());
  writeTrace("_resolveFIVariables>\n");
  return result;
}

JNIEXPORT jobjectArray JNICALL
Java_com_zyn_wizard_platform_os2_OS2RIPLService_findAllClients(JNIEnv* env, jobject) {
  writeTrace("<_findAllClients\n");
  RiplServiceFields fields;
  if (!findRiplServiceFields(env, fields)) return nullptr;
  if (!networkAvailable()) {
    writeTrace("ZYN LAN DLL NETAPI32.DLL NOT found...\n");
    return nullptr;
  }
  const NetworkBuffer memory;
  if (!memory.allocated()) return nullptr;
  std::vector<RiplClient> clients;
  if (!enumerateRiplClients(memory, clients)) return nullptr;
  jobjectArray result = clientArray(env, clients);
  if (result == nullptr) return nullptr;
  publishShareDirectories(env, fields);
  writeTrace("_findAllClients>\n");
  env->SetStaticBooleanField(fields.service, fields.enabled, JNI_TRUE);
  return result;
}

}  // extern "C"
