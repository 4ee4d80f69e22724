// The scheduling of the walk's directory reads: the window of directories held, the reader
// threads and their queue in the walk's order, and the walk's side (take, release,
// abandon). The read of one directory itself is in directory_listing_unix.cc.
#include "platform/directory_read_ahead.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <thread>

namespace {

const size_t kMaxReaders = 8;
// Directories held read but not yet visited. The readers run ahead into the next sibling
// trees while a large directory is still being read, whose subdirectories the walk then
// visits first: the bound leaves room for several thousand of those, so that the readers are
// not held up by what they read further on (a few hundred bytes each).
const size_t kMaxHeldDirectories = 8192;
const size_t kMaxHeldBytes = 16 * 1024 * 1024;
// Once the window is full, the readers wait until the walk has used up a quarter of it: one
// wake-up per read freed would cost more than the read.
const size_t kResumeShare = 4;
const size_t kResumeHeldBytes = kMaxHeldBytes - kMaxHeldBytes / kResumeShare;
// Most directories are small, and taking the lock for each one would cost more than reading
// it: a reader takes up to this many queued directories at a time (fewer while the queue is
// short, so that the readers share the work), and the walk gives back the directories it is
// done with this many at a time.
const size_t kMaxReadBatch = 16;
const size_t kReleaseBatch = 64;
// Directories given back wait at most this many for a reader to free them.
const size_t kMaxUnlinked = 4096;

}  // namespace

struct DirectoryReadAhead::Node {
  enum State { kQueued, kReading, kDone };
  std::string path;
  // The node's place in the walk: from the root down, the position of each directory among
  // its siblings in the order the walk enters them. Compared element by element, earlier
  // places are visited earlier.
  std::vector<uint32_t> place;
  bool parentKnown = false;
  dev_t parentDevice = 0;
  // Written under the lock; kDone is also read without it by the walking thread, which then
  // sees everything the reader wrote before.
  std::atomic<State> state{kQueued};
  bool queued = false;     // in the readers' queue
  bool abandoned = false;  // the walk no longer wants it; the reader that holds it frees it
  bool byReader = false;   // read ahead, so the walk checks that it is still the same
  DirectoryListing listing;
  std::vector<Node*> subdirectories;  // in listing order
  size_t bytes = 0;
  Node* previous = nullptr;  // the list of live nodes
  Node* next = nullptr;
};

bool DirectoryReadAhead::Earlier::operator()(const Node* a, const Node* b) const {
  return std::lexicographical_compare(a->place.begin(), a->place.end(), b->place.begin(),
                                      b->place.end());
}

unsigned DirectoryReadAhead::defaultReaders() {
  unsigned processors = std::thread::hardware_concurrency();
  if (processors == 0) processors = 2;
  return static_cast<unsigned>(std::min<size_t>(processors, kMaxReaders));
}

DirectoryReadAhead::DirectoryReadAhead(const MountTable& mounts,
                                       std::vector<std::string> neverReadAhead, size_t maxHeld)
    : m_mounts(mounts),
      m_neverReadAhead(std::move(neverReadAhead)),
      m_maxHeld(maxHeld != 0 ? maxHeld : kMaxHeldDirectories),
      m_resumeHeld(m_maxHeld - m_maxHeld / kResumeShare) {}

std::shared_ptr<DirectoryReadAhead> DirectoryReadAhead::start(
    const MountTable& mounts, std::vector<std::string> neverReadAhead, unsigned readers,
    size_t maxHeld) {
  std::shared_ptr<DirectoryReadAhead> reads(
      new DirectoryReadAhead(mounts, std::move(neverReadAhead), maxHeld));
  readers = static_cast<unsigned>(std::min<size_t>(readers, kMaxReaders));
  if (readers == 0) return reads;
  // Before any reader runs: the readers count themselves in and only read the flag.
  reads->m_readingAhead = true;
  // Signals go to the walking thread, as they did before there were readers: a reader
  // starts with every signal blocked.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  size_t started = 0;
  for (; started < readers; ++started) {
    try {
      std::thread(&DirectoryReadAhead::runReader, reads).detach();
    } catch (const std::system_error&) {
      break;  // fewer readers, or none: the walking thread reads what is left
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  std::lock_guard<std::mutex> hold(reads->m_lock);
  reads->m_readers = started;
  if (started == 0) reads->m_readingAhead = false;
  return reads;
}

void DirectoryReadAhead::stop() {
  m_stopping = true;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_quit = true;
  }
  m_workChanged.notify_all();
}

DirectoryReadAhead::~DirectoryReadAhead() {
  while (m_allNodes != nullptr) {
    Node* node = m_allNodes;
    m_allNodes = node->next;
    delete node;
  }
  for (Node* node : m_unlinked) delete node;
}

DirectoryReadAhead::Node* DirectoryReadAhead::newNode(std::string path, Node* parent,
                                                      uint32_t position) {
  Node* node = new Node;
  node->path = std::move(path);
  if (parent != nullptr) {
    node->parentKnown = parent->listing.examined;
    node->parentDevice = parent->listing.device;
    if (m_readingAhead) {
      node->place.reserve(parent->place.size() + 1);
      node->place = parent->place;
      node->place.push_back(position);
    }
  }
  return node;
}

DirectoryReadAhead::Node* DirectoryReadAhead::root(const std::string& path) {
  Node* node = newNode(path, nullptr, 0);
  std::lock_guard<std::mutex> hold(m_lock);
  node->next = m_allNodes;
  if (m_allNodes != nullptr) m_allNodes->previous = node;
  m_allNodes = node;
  return node;
}

void DirectoryReadAhead::read(Node* node) {
  readDirectory(node->path, node->parentKnown, node->parentDevice, m_mounts, m_stopping,
                node->listing);
  const DirectoryListing& listing = node->listing;
  size_t directories = 0;
  for (size_t i = 0; i < listing.count(); ++i) directories += listing.isDirectory(i) ? 1 : 0;
  node->subdirectories.reserve(directories);
  std::string prefix = node->path;
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  // The walk enters the last listed subdirectory first.
  uint32_t position = static_cast<uint32_t>(directories);
  for (size_t i = 0; i < listing.count(); ++i) {
    if (listing.isDirectory(i)) {
      node->subdirectories.push_back(newNode(prefix + listing.name(i), node, --position));
    }
  }
  node->bytes = sizeof(Node) + node->path.size() + listing.names.size() +
                listing.entries.size() * sizeof(uint32_t) +
                directories * (sizeof(Node) + prefix.size() + node->place.size() * 4 + 16);
}

void DirectoryReadAhead::publishLocked(Node* node) {
  for (Node* sub : node->subdirectories) {
    sub->next = m_allNodes;
    if (m_allNodes != nullptr) m_allNodes->previous = sub;
    m_allNodes = sub;
    if (m_readingAhead && !m_quit) {
      sub->queued = true;
      m_queue.insert(sub);
    }
  }
  node->state = Node::kDone;
  m_heldBytes += node->bytes;
}

void DirectoryReadAhead::unlinkLocked(Node* node) {
  if (node->previous != nullptr) node->previous->next = node->next;
  if (node->next != nullptr) node->next->previous = node->previous;
  if (m_allNodes == node) m_allNodes = node->next;
}

void DirectoryReadAhead::freeLocked(Node* node) {
  unlinkLocked(node);
  delete node;
}

void DirectoryReadAhead::abandonLocked(Node* top) {
  // Without recursion: what was read ahead below a directory can be deep.
  std::vector<Node*> work(1, top);
  while (!work.empty()) {
    Node* node = work.back();
    work.pop_back();
    switch (node->state) {
      case Node::kQueued:
        if (node->queued) m_queue.erase(node);
        freeLocked(node);
        break;
      case Node::kReading:
        node->abandoned = true;
        break;
      case Node::kDone:
        work.insert(work.end(), node->subdirectories.begin(), node->subdirectories.end());
        --m_heldDirectories;
        m_heldBytes -= node->bytes;
        freeLocked(node);
        break;
    }
  }
}

bool DirectoryReadAhead::roomLocked() {
  if (m_full) {
    m_full = m_heldDirectories > m_resumeHeld || m_heldBytes > kResumeHeldBytes;
  } else {
    m_full = m_heldDirectories >= m_maxHeld || m_heldBytes >= kMaxHeldBytes;
  }
  return !m_full;
}

void DirectoryReadAhead::wakeReadersLocked(size_t work) {
  // Each wake-up costs a system call and a switch: wake only readers that find work.
  if (!roomLocked()) return;
  for (size_t i = std::min(work, m_idleReaders); i > 0; --i) m_workChanged.notify_one();
}

void DirectoryReadAhead::runReader(std::shared_ptr<DirectoryReadAhead> self) {
  self->readerLoop();
}

void DirectoryReadAhead::readerLoop() {
  std::unique_lock<std::mutex> hold(m_lock);
  std::vector<Node*> batch;
  batch.reserve(kMaxReadBatch);
  std::vector<Node*> unlinked;
  for (;;) {
    ++m_idleReaders;
    if (m_awaitingIdle) m_readersIdle.notify_all();
    m_workChanged.wait(hold, [this] { return m_quit || (!m_queue.empty() && roomLocked()); });
    --m_idleReaders;
    if (m_quit) return;
    // A share of the queue from its front, within the room left in the window (there is room
    // for at least one, or the wait would go on).
    size_t want = std::max<size_t>(1, m_queue.size() / (2 * m_readers));
    want = std::min(want, kMaxReadBatch);
    if (m_heldDirectories < m_maxHeld) want = std::min(want, m_maxHeld - m_heldDirectories);
    batch.clear();
    while (batch.size() < want && !m_queue.empty()) {
      Node* node = *m_queue.begin();
      m_queue.erase(m_queue.begin());
      node->queued = false;
      node->state = Node::kReading;
      ++m_heldDirectories;
      batch.push_back(node);
    }
    unlinked.swap(m_unlinked);
    hold.unlock();
    for (Node* node : unlinked) delete node;
    unlinked.clear();
    size_t done = 0;
    size_t published = 0;
    while (done < batch.size()) {
      Node* node = batch[done++];
      if (std::find(m_neverReadAhead.begin(), m_neverReadAhead.end(), node->path) ==
          m_neverReadAhead.end()) {
        read(node);
        node->byReader = true;
      }
      // While the walk waits, what is read goes to it at once, not with the rest. A directory
      // with subdirectories comes before the rest of the batch in the walk's order, so the
      // rest goes back to the queue behind them.
      const bool branches = !node->subdirectories.empty();
      if (done < batch.size() && !branches && m_awaited.load() == nullptr) continue;
      hold.lock();
      publishBatchLocked(batch, published, done);
      published = done;
      if (branches) {
        for (size_t i = done; i < batch.size(); ++i) {
          Node* back = batch[i];
          back->state = Node::kQueued;
          --m_heldDirectories;
          if (back->abandoned) {
            freeLocked(back);
          } else {
            back->queued = true;
            m_queue.insert(back);
          }
        }
        break;
      }
      if (done < batch.size()) hold.unlock();
    }
  }
}

void DirectoryReadAhead::publishBatchLocked(const std::vector<Node*>& batch, size_t from,
                                            size_t to) {
  size_t found = 0;
  bool abandoned = false;
  for (size_t i = from; i < to; ++i) {
    Node* node = batch[i];
    if (node->abandoned) {
      for (Node* sub : node->subdirectories) delete sub;  // never linked
      --m_heldDirectories;
      freeLocked(node);
      abandoned = true;
      continue;
    }
    publishLocked(node);
    found += node->subdirectories.size();
    if (m_awaited.load() == node) m_readDone.notify_one();
  }
  if (abandoned) {
    wakeReadersLocked(m_queue.size());
  } else if (found > 1) {
    // This reader takes the next directories itself; others only for what is left.
    wakeReadersLocked(found - 1);
  }
}

const DirectoryListing& DirectoryReadAhead::take(Node* node) {
  // A directory read ahead needs no lock to be taken: nothing changes it once it is done.
  if (node->state.load(std::memory_order_acquire) != Node::kDone) {
    std::unique_lock<std::mutex> hold(m_lock);
    if (node->state == Node::kQueued) {
      if (node->queued) m_queue.erase(node);
      node->queued = false;
      node->state = Node::kReading;
      ++m_heldDirectories;
      hold.unlock();
      read(node);
      hold.lock();
      publishLocked(node);
      wakeReadersLocked(node->subdirectories.size());
      return node->listing;
    }
    if (node->state != Node::kDone) {
      m_awaited = node;
      m_readDone.wait(hold, [node] { return node->state == Node::kDone; });
      m_awaited = nullptr;
    }
  }
  if (!node->byReader && node->listing.outcome != DirectoryListing::kNotRead) {
    return node->listing;
  }
  const bool readAgain = node->listing.outcome == DirectoryListing::kNotRead;
  bool present = true;
  if (!readAgain) {
    // Read ahead: it counts as long as it is the same directory. One gone since reads as
    // unlistable, as it would have when read now; one put in its place is read now.
    struct stat info;
    present = lstat(node->path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    bool same = present ? node->listing.examined && info.st_dev == node->listing.device &&
                              info.st_ino == node->listing.inode
                        : !node->listing.examined;
    if (same) return node->listing;
  }
  std::unique_lock<std::mutex> hold(m_lock);
  if (!present) {
    for (Node* sub : node->subdirectories) abandonLocked(sub);
    node->subdirectories.clear();
    m_heldBytes -= node->bytes;
    node->bytes = 0;
    node->listing = DirectoryListing();
    node->listing.outcome = DirectoryListing::kUnlistable;
    wakeReadersLocked(m_queue.size());
    return node->listing;
  }
  for (Node* sub : node->subdirectories) abandonLocked(sub);
  node->subdirectories.clear();
  m_heldBytes -= node->bytes;
  node->bytes = 0;
  node->byReader = false;
  hold.unlock();
  read(node);
  hold.lock();
  publishLocked(node);
  wakeReadersLocked(m_queue.size());
  return node->listing;
}

size_t DirectoryReadAhead::maxHeldDirectories() { return kMaxHeldDirectories; }

size_t DirectoryReadAhead::settledHeldDirectories() {
  std::unique_lock<std::mutex> hold(m_lock);
  freeReleasedLocked();
  m_awaitingIdle = true;
  m_readersIdle.wait(hold, [this] {
    return m_idleReaders == m_readers && (m_queue.empty() || !roomLocked());
  });
  m_awaitingIdle = false;
  return m_heldDirectories;
}

DirectoryReadAhead::Node* DirectoryReadAhead::subdirectory(Node* node, size_t index) {
  return node->subdirectories[index];
}

void DirectoryReadAhead::release(Node* node, size_t taken) {
  const bool whole = taken == node->subdirectories.size();
  if (whole) {
    // The walk holds every subdirectory, so nothing below the directory is touched: it waits
    // with others for one lock, unless the readers wait for room.
    m_released.push_back(node);
    if (m_released.size() < kReleaseBatch && !m_full.load(std::memory_order_relaxed)) return;
  }
  std::vector<Node*> unfreed;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    bool hadRoom = roomLocked();
    freeReleasedLocked();
    // Readers that get no work (all of them stuck in directories that hang, say) free
    // nothing: then the walk does.
    if (m_unlinked.size() >= kMaxUnlinked) unfreed.swap(m_unlinked);
    if (!whole) {
      for (size_t i = taken; i < node->subdirectories.size(); ++i) {
        abandonLocked(node->subdirectories[i]);
      }
      --m_heldDirectories;
      m_heldBytes -= node->bytes;
      freeLocked(node);
    }
    if (!hadRoom) wakeReadersLocked(m_queue.size());
  }
  for (Node* each : unfreed) delete each;
}

void DirectoryReadAhead::freeReleasedLocked() {
  for (Node* node : m_released) {
    --m_heldDirectories;
    m_heldBytes -= node->bytes;
    // A reader allocated most of the node: the readers free it too, so that the walk never
    // waits for the lock of a reader's memory arena.
    if (m_readingAhead) {
      unlinkLocked(node);
      m_unlinked.push_back(node);
    } else {
      freeLocked(node);
    }
  }
  m_released.clear();
}

void DirectoryReadAhead::abandon(Node* node) {
  std::lock_guard<std::mutex> hold(m_lock);
  bool hadRoom = roomLocked();
  abandonLocked(node);
  if (!hadRoom) wakeReadersLocked(m_queue.size());
}
