// Whole reads and writes: on to the end of the file, after a short count, and after a real
// signal that interrupts a read or write blocked on a pipe.
#include "host/descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/scratch_directory.h"

namespace os2host {
namespace {

std::atomic<int> g_signalsCaught{0};

void countSignal(int) { ++g_signalsCaught; }

// Catches SIGUSR1 without SA_RESTART for its scope, so that a blocked read or write returns
// early (EINTR, or the short count of what it had done).
class InterruptingSignal {
 public:
  InterruptingSignal() {
    g_signalsCaught = 0;
    struct sigaction action = {};
    action.sa_handler = countSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &m_previous);
  }
  ~InterruptingSignal() { sigaction(SIGUSR1, &m_previous, nullptr); }
  InterruptingSignal(const InterruptingSignal&) = delete;
  InterruptingSignal& operator=(const InterruptingSignal&) = delete;

  // Interrupts `thread` and waits until its handler has run.
  void interrupt(pthread_t thread) {
    const int caught = g_signalsCaught;
    pthread_kill(thread, SIGUSR1);
    while (g_signalsCaught == caught) sched_yield();
  }

 private:
  struct sigaction m_previous;
};

// Both ends of a pipe, closed at the end of the scope.
class Pipe {
 public:
  Pipe() : Pipe(open()) {}
  ScopedDescriptor reading;
  ScopedDescriptor writing;

 private:
  struct Ends {
    int fd[2] = {-1, -1};
  };
  static Ends open() {
    Ends ends;
    EXPECT_EQ(::pipe2(ends.fd, O_CLOEXEC), 0);
    return ends;
  }
  explicit Pipe(Ends ends) : reading(ends.fd[0]), writing(ends.fd[1]) {}
};

// A thread of its own that runs `work` and tells its kernel id and when it has finished, so
// that the test can wait for it to block in a call.
class Worker {
 public:
  template <typename Work>
  explicit Worker(Work work)
      : m_thread([this, work]() {
          m_id = static_cast<pid_t>(::syscall(SYS_gettid));
          work();
          m_finished = true;
        }) {
    while (m_id == 0) sched_yield();
  }
  ~Worker() {
    if (m_thread.joinable()) m_thread.join();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  pthread_t handle() { return m_thread.native_handle(); }
  bool finished() const { return m_finished; }
  void join() { m_thread.join(); }

  // Waits until the thread is blocked in the system call `number` on `fd`, as the kernel
  // reports it; false when the thread finished instead.
  bool waitUntilBlockedIn(long number, int fd) {
    const std::string path = "/proc/self/task/" + std::to_string(m_id) + "/syscall";
    while (!m_finished) {
      std::ifstream state(path);
      std::string call, argument;
      if (state >> call >> argument && call == std::to_string(number) &&
          std::strtol(argument.c_str(), nullptr, 16) == fd) {
        return true;
      }
      sched_yield();
    }
    return false;
  }

 private:
  std::atomic<pid_t> m_id{0};
  std::atomic<bool> m_finished{false};
  std::thread m_thread;
};

size_t bytesInPipe(int fd) {
  int count = 0;
  EXPECT_EQ(::ioctl(fd, FIONREAD, &count), 0);
  return static_cast<size_t>(count);
}

TEST(DescriptorTest, ReadsAFileToItsEnd) {
  // The reads go in chunks of 64 KiB: the sizes around a chunk's end are where a read-to-the-
  // end can stop early or read one time too many.
  const struct {
    const char* name;
    size_t size;
  } kCases[] = {
      {"an empty file", 0},
      {"less than a chunk", 7},
      {"exactly one chunk", 65536},
      {"several chunks and a rest", 2 * 65536 + 7},
  };
  test_support::ScratchDirectory scratch("descriptor-");
  for (const auto& row : kCases) {
    std::string content;
    for (size_t i = 0; i < row.size; ++i) content += static_cast<char>('a' + i % 23);
    const std::string path = scratch.path("data");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    const ScopedDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.valid()) << row.name;
    std::string data = "kept:";
    EXPECT_TRUE(readAll(file.get(), data)) << row.name;
    EXPECT_EQ(data, "kept:" + content) << row.name << ": appended whole";
  }
}

TEST(DescriptorTest, ABufferReadStopsAtTheEndOfTheFile) {
  Pipe pipe;
  ASSERT_TRUE(writeAll(pipe.writing.get(), "abc"));
  ASSERT_EQ(pipe.writing.close(), 0);
  char buffer[16] = {};
  size_t done = 99;
  EXPECT_TRUE(readAll(pipe.reading.get(), buffer, sizeof buffer, done));
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(std::string(buffer, done), "abc");
}

TEST(DescriptorTest, ABufferReadGoesOnAfterAShortRead) {
  Pipe pipe;
  char buffer[8] = {};
  size_t done = 0;
  bool read = false;
  ASSERT_TRUE(writeAll(pipe.writing.get(), "abc"));
  Worker reader([&]() { read = readAll(pipe.reading.get(), buffer, sizeof buffer, done); });
  // Blocked with the pipe empty: its first read returned the three bytes alone.
  ASSERT_TRUE(reader.waitUntilBlockedIn(SYS_read, pipe.reading.get()))
      << "it stopped after 3 bytes";
  ASSERT_TRUE(writeAll(pipe.writing.get(), "defghij"));
  reader.join();
  EXPECT_TRUE(read);
  EXPECT_EQ(std::string(buffer, done), "abcdefgh") << "filled, no more";
  EXPECT_EQ(bytesInPipe(pipe.reading.get()), 2u) << "what did not fit stays in the pipe";
}

TEST(DescriptorTest, AReadInterruptedByASignalIsRetried) {
  InterruptingSignal signal;
  Pipe pipe;
  std::string data;
  bool read = false;
  Worker reader([&]() { read = readAll(pipe.reading.get(), data); });
  ASSERT_TRUE(reader.waitUntilBlockedIn(SYS_read, pipe.reading.get()));
  signal.interrupt(reader.handle());  // the blocked read returns EINTR
  ASSERT_TRUE(reader.waitUntilBlockedIn(SYS_read, pipe.reading.get())) << "it gave up after EINTR";
  ASSERT_TRUE(writeAll(pipe.writing.get(), "after the signal"));
  pipe.writing.close();
  reader.join();
  EXPECT_TRUE(read);
  EXPECT_EQ(data, "after the signal");
  EXPECT_EQ(g_signalsCaught.load(), 1);
}

TEST(DescriptorTest, AWriteGoesOnAfterASignalAndAShortCount) {
  InterruptingSignal signal;
  Pipe pipe;
  const int writeEnd = pipe.writing.get();  // the writer closes its owner when it ends
  ::fcntl(writeEnd, F_SETPIPE_SZ, 4096);
  const size_t capacity = static_cast<size_t>(::fcntl(writeEnd, F_GETPIPE_SZ));
  // The pipe full beforehand, so that the first write blocks having written nothing.
  ::fcntl(writeEnd, F_SETFL, O_NONBLOCK);
  ASSERT_TRUE(writeAll(writeEnd, std::string(capacity, 'p')));
  ::fcntl(writeEnd, F_SETFL, 0);
  std::string data;
  for (size_t i = 0; i < 3 * capacity + 123; ++i) data += static_cast<char>('a' + i % 23);
  size_t done = 0;
  bool written = false;
  Worker writer([&]() {
    written = writeAll(writeEnd, data.data(), data.size(), done);
    pipe.writing.close();  // an early end shows as a short read below, not as a hang
  });
  ASSERT_TRUE(writer.waitUntilBlockedIn(SYS_write, writeEnd));
  signal.interrupt(writer.handle());  // nothing written yet: EINTR
  ASSERT_TRUE(writer.waitUntilBlockedIn(SYS_write, writeEnd)) << "it gave up after EINTR";
  std::string prefilled(capacity, '\0');
  size_t got = 0;
  ASSERT_TRUE(readAll(pipe.reading.get(), &prefilled[0], capacity, got));
  EXPECT_EQ(prefilled, std::string(capacity, 'p'));
  // The write has filled the pipe again and waits: interrupted now, it returns a short count.
  while (bytesInPipe(pipe.reading.get()) < capacity && !writer.finished()) sched_yield();
  ASSERT_TRUE(writer.waitUntilBlockedIn(SYS_write, writeEnd));
  signal.interrupt(writer.handle());
  std::string arrived(data.size() + 1, '\0');
  ASSERT_TRUE(readAll(pipe.reading.get(), &arrived[0], arrived.size(), got));
  writer.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(done, data.size());
  EXPECT_EQ(arrived.substr(0, got), data) << "every byte once, in order";
  EXPECT_EQ(g_signalsCaught.load(), 2);
}

}  // namespace
}  // namespace os2host
