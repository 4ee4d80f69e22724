// The exports called from many threads at once, as the installer's Java side may call them:
// each thread repeats one piece of work on files of its own for a few seconds, and every
// round must give the answers that a single-threaded run gave. Two threads read the
// attributes of files with EAs all the time, so EAUTIL is being started (fork and exec)
// while the others open, probe and delete files.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "export_test.h"
#include "os2_calls.h"

namespace velmor_test {
namespace {

// All threads share one deadline, so this is roughly the length of the whole parallel part, not a
// time for each work.
constexpr auto kRunTime = std::chrono::seconds(6);
const int kAnyOtherFlag = 99;  // neither CO_FAILIFEXISTS nor CO_REPLACEIFEXISTS

// One thread's JNI: its own environment and service objects, and the outcome of each call.
class Caller {
 public:
  // A JNIEnv is valid only on its own thread, so each thread makes its own Caller. The services
  // are held by global references, which stay valid whatever local frames are pushed and popped
  // during the rounds.
  explicit Caller(JNIEnv* env) : m_env(env) {
    m_fileService = newObject("com/zyn/wizard/platform/os2/OS2FileServiceImpl");
    m_packService = newObject("com/zyn/wizard/platform/os2/OS2PlatformPackServiceImpl");
    m_desktopService = newObject("com/zyn/wizard/platform/os2/OS2DesktopServiceImpl");
  }
  // Uses m_env, so a Caller must be gone before its thread detaches from the JVM.
  ~Caller() {
    for (jobject service : {m_fileService, m_packService, m_desktopService}) {
      m_env->DeleteGlobalRef(service);
    }
  }
  // A copy would delete the same global references a second time.
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  JNIEnv* env() const { return m_env; }

  // "ok", "raised CODE" for a ServiceException, "threw" for any other exception; cleared.
  std::string outcome() {
    // The local reference to the exception stays usable after ExceptionClear, so the pending state
    // can be cleared first and the object examined afterwards.
    jthrowable pending = m_env->ExceptionOccurred();
    if (pending == nullptr) {
      return "ok";
    }
    // Has to come before FindClass and the calls below, which JNI does not allow while an
    // exception is pending.
    m_env->ExceptionClear();
    jclass service = m_env->FindClass("com/tarnwick/wizard/service/ServiceException");
    std::string text = "threw";
    if (service != nullptr && m_env->IsInstanceOf(pending, service)) {
      // A ServiceException with code 5 gives "raised 5". The code is part of the compared answer,
      // so a different error in one round counts as a wrong round.
      const jint code = m_env->CallIntMethod(pending, m_env->GetMethodID(service, "getCode", "()I"));
      text = "raised " + std::to_string(code);
    }
    // Drops anything thrown by the lookup or by getCode itself, so that the next export call
    // starts with nothing pending.
    m_env->ExceptionClear();
    return text;
  }

  // Gives a local reference that nobody deletes here; the frame that runTogether pushes around
  // each round frees it.
  jstring text(const std::string& value) { return m_env->NewStringUTF(value.c_str()); }
  std::string native(jstring value) {
    if (value == nullptr) {
      return "(null)";
    }
    // The characters belong to the JVM until they are released, so they are copied into the result
    // first.
    const char* chars = m_env->GetStringUTFChars(value, nullptr);
    std::string result = chars;
    m_env->ReleaseStringUTFChars(value, chars);
    return result;
  }

  std::string isFileLocked(const std::string& path) {
    const jboolean locked = m_env->CallBooleanMethod(
        m_fileService, method(m_fileService, "isFileLocked", "(Ljava/lang/String;)Z"), text(path));
    // The return value and the outcome both go into the text, for example "not locked ok", so a
    // change in either one shows up.
    return (locked ? "locked " : "not locked ") + outcome();
  }
  // The six numbers are fixed, so the time stamp that lockAndStamp reads back is the same in every
  // round.
  std::string setFileModified(const std::string& path) {
    m_env->CallVoidMethod(m_fileService,
                         method(m_fileService, "OS2SetFileModified", "(Ljava/lang/String;IIIIII)V"),
                         text(path), 24, 12, 30, 13, 45, 10);
    return outcome();
  }
  std::string isDirectoryWritable(const std::string& path) {
    const jboolean writable = m_env->CallBooleanMethod(
        m_fileService, method(m_fileService, "isDirectoryWritable", "(Ljava/lang/String;)Z"),
        text(path));
    return (writable ? "writable " : "not writable ") + outcome();
  }
  // Gives the object and, through result, the outcome. The object is a local reference and lives
  // until the round's frame is popped; keeping it longer takes a global reference, as eaCopier
  // does.
  jobject getFileAttributes(const std::string& path, std::string& result) {
    jobject attributes = m_env->CallObjectMethod(
        m_fileService,
        method(m_fileService, "getFileAttributes",
               "(Ljava/lang/String;)Lcom/tarnwick/util/FileAttributes;"),
        text(path));
    result = outcome();
    return attributes;
  }
  std::string setFileAttributes(const std::string& path, jobject attributes) {
    m_env->CallVoidMethod(m_fileService,
                         method(m_fileService, "setFileAttributes",
                                "(Ljava/lang/String;Lcom/tarnwick/util/FileAttributes;)V"),
                         text(path), attributes);
    return outcome();
  }
  // The flags and the EA block of an attribute object, as text.
  std::string describe(jobject attributes) {
    // After a failed getFileAttributes there is no object, and looking up a method on null is not
    // allowed in JNI.
    if (attributes == nullptr) {
      return "no object";
    }
    jstring flags = static_cast<jstring>(m_env->CallObjectMethod(
        attributes, method(attributes, "flagString", "()Ljava/lang/String;")));
    // outcome also clears the exception, so describe can return here and leave nothing pending.
    if (outcome() != "ok") {
      return "flagString threw";
    }
    jbyteArray block = static_cast<jbyteArray>(m_env->CallObjectMethod(
        attributes, method(attributes, "getExtended", "(S)[B"), static_cast<jshort>(2)));
    if (outcome() != "ok") {
      return "getExtended threw";
    }
    std::string bytes = "no block";
    if (block != nullptr) {
      // The block is copied byte for byte into the answer, zero bytes included, so a difference
      // anywhere in the EA data makes the round wrong.
      std::vector<jbyte> data(static_cast<std::size_t>(m_env->GetArrayLength(block)));
      m_env->GetByteArrayRegion(block, 0, static_cast<jsize>(data.size()), data.data());
      bytes = std::string(data.begin(), data.end());
    }
    return native(flags) + " " + bytes;
  }

  // The handle is returned apart from the outcome, so that its number stays out of the compared
  // text.
  jint openPrf(const std::string& file, std::string& result) {
    const jint handle = m_env->CallIntMethod(
        m_packService, method(m_packService, "openPrf", "(Ljava/lang/String;)I"), text(file));
    result = outcome();
    return handle;
  }
  std::string closePrf(jint handle) {
    m_env->CallVoidMethod(m_packService, method(m_packService, "closePrf", "(I)V"), handle);
    return outcome();
  }
  std::string writePrfString(jint handle, const std::string& application, const std::string& key,
                             const std::string& value) {
    m_env->CallVoidMethod(
        m_packService,
        method(m_packService, "writePrfString",
               "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
        handle, text(application), text(key), text(value));
    return outcome();
  }
  std::string queryPrfString(jint handle, const std::string& application, const std::string& key) {
    jstring value = static_cast<jstring>(m_env->CallObjectMethod(
        m_packService,
        method(m_packService, "queryPrfString",
               "(ILjava/lang/String;Ljava/lang/String;)Ljava/lang/String;"),
        handle, text(application), text(key)));
    // Taken before native reads the string, because outcome clears a pending exception and
    // GetStringUTFChars must not be called with one.
    const std::string result = outcome();
    return native(value) + " " + result;
  }

  std::string createObject(const std::string& className, const std::string& title,
                           const std::string& setup, const std::string& location) {
    const jint handle = m_env->CallIntMethod(
        m_packService,
        method(m_packService, "createObject",
               "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)I"),
        text(className), text(title), text(setup), text(location), kAnyOtherFlag);
    const std::string result = outcome();
    // Only zero or not zero goes into the answer. The handle's number may differ between rounds
    // without anything being wrong.
    return (handle != 0 ? "created " : "none ") + result;
  }
  std::string isIconInFolder(const std::string& folder) {
    const jboolean holds = m_env->CallBooleanMethod(
        m_desktopService, method(m_desktopService, "isIconInFolder", "(Ljava/lang/String;)Z"),
        text(folder));
    return (holds ? "holds icons " : "holds none ") + outcome();
  }
  std::string removeIcon(const std::string& folder, const std::string& title) {
    const jboolean removed = m_env->CallBooleanMethod(
        m_desktopService,
        method(m_desktopService, "removeIcon", "(Ljava/lang/String;Ljava/lang/String;)Z"),
        text(folder), text(title));
    return (removed ? "removed " : "not removed ") + outcome();
  }

 private:
  // On a thread attached from native code FindClass searches through the system class loader, so
  // these classes must be on the class path. The local references are deleted at once, as the
  // constructor runs outside the round's frame.
  jobject newObject(const char* className) {
    jclass cls = m_env->FindClass(className);
    jobject local = m_env->NewObject(cls, m_env->GetMethodID(cls, "<init>", "()V"));
    jobject global = m_env->NewGlobalRef(local);
    m_env->DeleteLocalRef(local);
    m_env->DeleteLocalRef(cls);
    return global;
  }
  // The ID is looked up anew for each call. It stays valid after the class reference is deleted,
  // because the object itself keeps its class loaded.
  jmethodID method(jobject object, const char* name, const char* signature) {
    jclass cls = m_env->GetObjectClass(object);
    jmethodID id = m_env->GetMethodID(cls, name, signature);
    m_env->DeleteLocalRef(cls);
    return id;
  }

  JNIEnv* m_env;
  jobject m_fileService;
  jobject m_packService;
  jobject m_desktopService;
};

// One piece of work: a round of calls on the worker's own files, its answers as text.
struct Work {
  std::string name;
  // Runs first on the test's own thread and later on a worker thread, each time with that thread's
  // Caller. It must leave its files so that the next round gives the same text, and must keep
  // handles, counters and times out of that text.
  std::function<std::string(Caller&)> round;
};

class Concurrency : public ExportTest {
 protected:
  // The environment and the static Java field are set here, while no worker thread runs: changing
  // the environment while other threads read it is not thread-safe.
  void SetUp() override {
    ExportTest::SetUp();
    machine.addDrive('C', "HPFS");
    machine.apply();
    // Each trace text is a file open; the rounds are what is under test here.
    setenv("TWJE_DBG", "OFF", 1);
    for (const char* directory : {"C:\\TEMP", "C:\\EA", "C:\\LOCK", "C:\\PRF"}) {
      machine.makeDirectory(directory);
    }
    // This field is one for the whole JVM, so the temporary files of all the threads meet in the
    // same directory.
    setStaticObject("com/tarnwick/util/FileUtils", "directory", "Ljava/lang/String;",
                    javaString("C:\\TEMP"));
  }

  // Runs every work once, one after another, then all of them in threads of their own for
  // kRunTime; a round whose answers differ from the first run's is reported.
  void runTogether(const std::vector<Work>& works) {
    std::vector<std::string> expected;
    {
      // The block ends this Caller, and with it its global references, before the worker threads
      // start.
      Caller caller(jniEnv());
      for (const Work& work : works) {
        // A worker thread does not return to Java between rounds, so local references would pile
        // up until it detaches. The frame frees those of one round together; the single-threaded
        // run does the same.
        jniEnv()->PushLocalFrame(256);
        expected.push_back(work.round(caller));
        jniEnv()->PopLocalFrame(nullptr);
      }
    }
    // These vectors get their full size before the threads start. Each thread then touches only
    // element i, which needs no lock, and the main thread reads them after the joins.
    std::vector<long> rounds(works.size(), 0);
    std::vector<long> wrong(works.size(), 0);
    std::vector<std::string> firstWrong(works.size());
    std::atomic<int> attached{0};
    const auto deadline = std::chrono::steady_clock::now() + kRunTime;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < works.size(); ++i) {
      // The index is captured by value because the loop goes on changing it. Everything else is
      // captured by reference and outlives the threads, which are joined below.
      threads.emplace_back([&, i] {
        JNIEnv* env = nullptr;
        // A thread that could not attach just leaves; the count of attached threads, checked after
        // the joins, reports it.
        if (javaVm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
          return;
        }
        ++attached;
        {
          // The inner block destroys the Caller before DetachCurrentThread, after which its env
          // could no longer delete the global references.
          Caller caller(env);
          // The time is checked between rounds only, so a round under way at the deadline is
          // finished and counted.
          while (std::chrono::steady_clock::now() < deadline) {
            env->PushLocalFrame(256);
            const std::string answer = works[i].round(caller);
            env->PopLocalFrame(nullptr);
            ++rounds[i];
            // The counter goes up only when the answers differ, and its old value is 0 just once,
            // so firstWrong keeps the first bad answer and later ones are merely counted.
            if (answer != expected[i] && wrong[i]++ == 0) {
              firstWrong[i] = answer;
            }
          }
        }
        javaVm()->DetachCurrentThread();
      });
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
    // Comes after the joins on purpose: a failed ASSERT returns from the function, and destroying
    // a thread that is still joinable ends the program.
    ASSERT_EQ(static_cast<int>(works.size()), attached.load());
    for (std::size_t i = 0; i < works.size(); ++i) {
      std::cout << "[ rounds   ] " << works[i].name << ": " << rounds[i] << " rounds, " << wrong[i]
                << " wrong\n";
      // A work that never finished a round has no wrong answers either, so zero rounds must fail
      // by itself.
      EXPECT_GT(rounds[i], 0) << works[i].name;
      EXPECT_EQ(0, wrong[i]) << works[i].name << ": expected\n  " << expected[i] << "\nonce got\n  "
                             << firstWrong[i];
    }
  }
};

// The attributes of a file with EAs: a round starts EAUTIL.
Work eaReader(SimulatedMachine& machine, int n) {
  // The file and its EAs are made once, when the work is built. The round only reads them, which
  // lets lockAndStamp use the same files. The lambda copies the name because it outlives this
  // function.
  const std::string file = "C:\\EA\\source" + std::to_string(n) + ".txt";
  machine.writeFile(file, "data");
  setEA(file, "NAME", "value " + std::to_string(n));
  setEA(file, ".LONGNAME", asciiEA("Source " + std::to_string(n)));
  return {"attributes of " + file, [file](Caller& caller) {
            std::string result;
            jobject attributes = caller.getFileAttributes(file, result);
            return result + " " + caller.describe(attributes);
          }};
}

// A file that nobody holds open is not locked, and its time stamp can be set.
Work lockAndStamp(SimulatedMachine& machine, const std::string& closed, const std::string& stamped) {
  // Files that an eaReader has made are left as they are, with their EAs; only missing ones are
  // created.
  for (const std::string& file : {closed, stamped}) {
    if (!machine.exists(file)) {
      machine.writeFile(file, "closed");
    }
  }
  return {"locks of " + closed + " and " + stamped, [closed, stamped](Caller& caller) {
            const std::string locked = caller.isFileLocked(closed);
            const std::string set = caller.setFileModified(stamped);
            // Read from the file system and not through the export, so the answer shows the stamp
            // that was really set.
            const FILESTATUS3 status = pathStatus(stamped);
            char stamp[64];
            // The raw fields are printed: years count from 1980 and seconds are in units of two,
            // so 2024 shows as 44 and 10 seconds as 5.
            std::snprintf(stamp, sizeof stamp, "%u.%u.%u %u:%u:%u", status.fdateLastWrite.day,
                          status.fdateLastWrite.month, status.fdateLastWrite.year,
                          status.ftimeLastWrite.hours, status.ftimeLastWrite.minutes,
                          status.ftimeLastWrite.twosecs);
            return locked + ", stamp " + set + " " + stamp;
          }};
}

// The EAs of one file copied onto another through an attribute object.
Work eaCopier(SimulatedMachine& machine, int n, jobject& source) {
  const std::string from = "C:\\EA\\from" + std::to_string(n) + ".txt";
  const std::string to = "C:\\EA\\to" + std::to_string(n) + ".txt";
  machine.writeFile(from, "from");
  machine.writeFile(to, "to");
  setEA(from, "COPIED", "copied value " + std::to_string(n));
  // source is captured by reference, so the caller's variable must outlive the threads and belong
  // to this work alone.
  return {"EA copy onto " + to, [from, to, &source](Caller& caller) {
            std::string result;
            // The single-threaded run fills this before any worker thread starts, so the worker
            // only reads it. The reference must be global: it is used on another thread and after
            // the frame of that first round is popped.
            if (source == nullptr) {
              jobject attributes = caller.getFileAttributes(from, result);
              source = caller.env()->NewGlobalRef(attributes);
            }
            // Empties the value first, so that the text read back can come only from this round's
            // copy and not from an earlier one.
            setEA(to, "COPIED", "");
            // Overwrites the outcome of the first round's getFileAttributes, so that round's
            // answer has the same form as the later ones.
            result = caller.setFileAttributes(to, source);
            return result + " " + readEA(to, "COPIED");
          }};
}

// A directory's writability, probed by creating and deleting a file in it.
Work directoryProbe(SimulatedMachine& machine, int n) {
  const std::string directory = "C:\\DIR" + std::to_string(n);
  machine.makeDirectory(directory);
  return {"writability of " + directory, [directory, &machine](Caller& caller) {
            const std::string writable = caller.isDirectoryWritable(directory);
            // A probe file left behind is counted once, in its own round.
            const std::vector<std::string> left = machine.listDirectory(directory);
            for (const std::string& name : left) {
              std::remove((machine.hostPath(directory) + "/" + name).c_str());
            }
            // The count is part of the answer, so a probe file that the export did not delete
            // makes the round differ from the first run.
            return writable + ", left " + std::to_string(left.size());
          }};
}

// A profile of its own opened, written, read and closed.
Work profile(int n) {
  // The file stays between rounds, and each round writes the same value again, so the first run
  // and the later ones read the same text.
  const std::string file = "C:\\PRF\\app" + std::to_string(n) + ".ini";
  return {"profile " + file, [file, n](Caller& caller) {
            std::string opened;
            const jint handle = caller.openPrf(file, opened);
            const std::string value = "value " + std::to_string(n);
            const std::string written = caller.writePrfString(handle, "Application", "Key", value);
            const std::string read = caller.queryPrfString(handle, "Application", "Key");
            const std::string closed = caller.closePrf(handle);
            return opened + ", " + written + ", " + read + ", " + closed;
          }};
}

// A program object made in a folder of its own, found there and removed again.
Work desktop(int n) {
  const std::string folder = "<FOLDER_" + std::to_string(n) + ">";
  const std::string title = "Tool " + std::to_string(n);
  // The folder is not removed at the end, so from the second round on the first createObject meets
  // an existing folder and must still answer as in the first run. The program is removed, which
  // gives the next round an empty folder again.
  return {"desktop folder " + folder, [folder, title, n](Caller& caller) {
            const std::string made = caller.createObject(
                "WPFolder", "Folder " + std::to_string(n), "OBJECTID=" + folder, "<WP_DESKTOP>");
            const std::string program = caller.createObject(
                "WPProgram", title, "OBJECTID=<TOOL_" + std::to_string(n) + ">;EXENAME=C:\\A.EXE",
                folder);
            const std::string holds = caller.isIconInFolder(folder);
            const std::string removed = caller.removeIcon(folder, title);
            // Asked before and after the removal: the first answer shows that the program arrived
            // in the folder, the second that removeIcon really took it out.
            const std::string after = caller.isIconInFolder(folder);
            return made + ", " + program + ", " + holds + ", " + removed + ", " + after;
          }};
}

TEST_F(Concurrency, EveryRoundGivesTheSingleThreadedAnswers) {
  jobject copySource = nullptr;
  // The elements of a braced list are evaluated in order, so the eaReaders have made source1.txt
  // and source2.txt before lockAndStamp looks for them.
  const std::vector<Work> works = {
      eaReader(machine, 1),
      eaReader(machine, 2),
      // The files whose attributes the two threads above are reading.
      lockAndStamp(machine, "C:\\EA\\source1.txt", "C:\\EA\\source2.txt"),
      lockAndStamp(machine, "C:\\LOCK\\closed1.txt", "C:\\LOCK\\stamped1.txt"),
      lockAndStamp(machine, "C:\\LOCK\\closed2.txt", "C:\\LOCK\\stamped2.txt"),
      eaCopier(machine, 1, copySource),
      directoryProbe(machine, 1),
      profile(1),
      desktop(1),
      desktop(2),
  };
  runTogether(works);
  // Released after runTogether has joined the threads. A failed ASSERT in there returns only from
  // runTogether, so this is reached then too.
  if (copySource != nullptr) {
    jniEnv()->DeleteGlobalRef(copySource);
  }
}

}  // namespace
}  // namespace velmor_test
