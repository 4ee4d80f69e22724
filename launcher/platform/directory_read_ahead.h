// The directory reads behind the walk of FileNavigator: each directory is read whole into a
// listing, either by the walking thread when it gets there, or earlier by a small pool of
// reader threads that read the directories the walk will visit next, in the order it will
// visit them. The walk itself, its order and every call it makes stay on the walking thread.
//
// Thread safety: one walking thread calls every public operation; the reader threads touch
// only the directories queued for them and the shared state behind one mutex. The state
// keeps its own copies of the mount table and of the directories never read ahead.
//
// Memory stays bounded: readers stop while 8192 directories, or 16 MiB of listings, are
// being read or read but not yet visited. The walking thread reads a
// directory itself when no reader has got to it, so a full window never stalls the walk.
//
// The lock is taken seldom, since most directories cost less to read than a wait for it: a
// directory read ahead is taken without it (its state, an atomic, is written last), a reader
// takes several queued directories at once and hands them over together unless the walk
// waits, and the walk gives directories back in batches, to be freed by the readers that
// allocated them.
#ifndef LAUNCHER_PLATFORM_DIRECTORY_READ_AHEAD_H
#define LAUNCHER_PLATFORM_DIRECTORY_READ_AHEAD_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/directory_listing.h"
#include "platform/mount_table.h"

class DirectoryReadAhead {
 public:
  struct Node;

  // Starts the reads of one walk. readers: the number of reader threads; 0 (or threads that
  // cannot be started) leaves every read to the walking thread. neverReadAhead: directories
  // (as the walk forms their paths) that only the walking thread may open, since the walk
  // usually skips them. maxHeld: the bound on directories held (0: the default,
  // maxHeldDirectories()).
  static std::shared_ptr<DirectoryReadAhead> start(const MountTable& mounts,
                                                   std::vector<std::string> neverReadAhead,
                                                   unsigned readers, size_t maxHeld = 0);
  // Frees every directory still held; runs when the walk and the last reader let go.
  ~DirectoryReadAhead();
  DirectoryReadAhead(const DirectoryReadAhead&) = delete;
  DirectoryReadAhead& operator=(const DirectoryReadAhead&) = delete;

  // The walk has ended: idle readers end at once, a reader in the middle of a read ends
  // after it. The walk never waits for them, so a directory that hangs (a network file
  // system whose server is gone) holds up only a walk that needs it, as it always did.
  void stop();

  // The walk's first directory.
  Node* root(const std::string& path);
  // The listing of the directory, read now or taken from a reader. A directory read ahead
  // counts only while it is still the same directory: one that is gone reads as unlistable,
  // one replaced is read again. Valid until release or abandon.
  const DirectoryListing& take(Node* node);
  // The directory of the listing's index-th entry that is a directory (listing order).
  Node* subdirectory(Node* node, size_t index);
  // The walk is done with the directory: frees it (now or with the next batch), and abandons
  // its subdirectories from index taken on (those the walk never went on to).
  void release(Node* node, size_t taken);
  // The walk will never list the directory: frees it with whatever was read below it.
  void abandon(Node* node);

  // The number of reader threads that a walk uses on this machine.
  static unsigned defaultReaders();

  // The default bound of the read-ahead: directories being read or read, and not yet
  // visited.
  static size_t maxHeldDirectories();
  // Waits until every reader is idle for want of work or room; then the number of
  // directories held. For tests of the bound.
  size_t settledHeldDirectories();

 private:
  struct Earlier {
    bool operator()(const Node* a, const Node* b) const;
  };
  DirectoryReadAhead(const MountTable& mounts, std::vector<std::string> neverReadAhead,
                     size_t maxHeld);
  // Each reader holds the state, so that it outlives the walk while the reader finishes.
  static void runReader(std::shared_ptr<DirectoryReadAhead> self);
  void readerLoop();
  // Reads the directory and prepares its subdirectories; called without the lock.
  void read(Node* node);
  // Under the lock: queues a read directory's subdirectories and counts it as held.
  void publishLocked(Node* node);
  // The same for the directories [from, to) of a reader's batch, with the wake-ups.
  void publishBatchLocked(const std::vector<Node*>& batch, size_t from, size_t to);
  // Frees the directories the walk has given back and that wait for the lock.
  void freeReleasedLocked();
  void abandonLocked(Node* node);
  void unlinkLocked(Node* node);
  void freeLocked(Node* node);
  // Whether readers may read more; updates the window's full mark.
  bool roomLocked();
  // Wakes up to as many idle readers as there are new directories to read.
  void wakeReadersLocked(size_t work);
  Node* newNode(std::string path, Node* parent, uint32_t position);

  const MountTable m_mounts;
  const std::vector<std::string> m_neverReadAhead;
  const size_t m_maxHeld;
  const size_t m_resumeHeld;
  std::mutex m_lock;
  std::condition_variable m_workChanged;  // readers wait here for work and room
  std::condition_variable m_readDone;     // the walking thread waits here for a read
  std::condition_variable m_readersIdle;  // settledHeldDirectories waits here
  bool m_awaitingIdle = false;
  std::set<Node*, Earlier> m_queue;       // directories not read yet, in the walk's order
  size_t m_heldDirectories = 0;           // being read, or read and not yet visited
  size_t m_heldBytes = 0;
  bool m_readingAhead = false;            // readers exist; set before they start
  bool m_quit = false;
  std::atomic<bool> m_stopping{false};    // the walk has ended: readers cut listings short
  // Readers wait until the walk has used some up; written under the lock, read without it
  // by the walking thread.
  std::atomic<bool> m_full{false};
  size_t m_idleReaders = 0;
  // The directory the walking thread waits for: written under the lock, read without it by
  // readers that decide whether to hand over what they have read.
  std::atomic<const Node*> m_awaited{nullptr};
  std::vector<Node*> m_released;          // given back by the walk, freed with the next lock
  std::vector<Node*> m_unlinked;          // given back and counted out, for a reader to free
  Node* m_allNodes = nullptr;             // every live node, so that the end frees them all
  size_t m_readers = 0;
};

#endif  // LAUNCHER_PLATFORM_DIRECTORY_READ_AHEAD_H
