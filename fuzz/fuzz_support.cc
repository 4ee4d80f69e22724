/*
 * Gives a fuzz target its scratch files, its reading of the input and its way to stop. The scratch
 * path is one static string, empty until the first request makes the directory and registers its
 * removal; the file writers go through that request, so a target needs no set-up call. A failed
 * check or write ends in an abort, which runs no exit handlers and so leaves the directory behind.
 * The input reader keeps one position that its reads move forward, so the order of calls decides
 * which bytes each one gets.
 */
#include "fuzz_support.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fuzz {
namespace {

std::string& scratchPath() {
  // Constructed before removeScratch is registered, so at exit the handler runs while the string
  // still exists.
  static std::string path;
  return path;
}

void removeScratch() {
  if (!scratchPath().empty()) removeTree(scratchPath());
}

// nftw hands no context to its callback, so listTree passes its vector and prefix length through
// these; only one listing can run at a time.
std::vector<std::string>* g_listing = nullptr;
std::size_t g_listingRoot = 0;

}  // namespace

const std::string& scratchDirectory() {
  std::string& path = scratchPath();
  if (path.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/fuzz-XXXXXX";
    if (!mkdtemp(&pattern[0])) fail("mkdtemp", pattern);
    path = pattern;
    std::atexit(removeScratch);
  }
  return path;
}

std::string writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  return writeScratchFile(name, std::string(reinterpret_cast<const char*>(data), size));
}

std::string writeScratchFile(const std::string& name, const std::string& bytes) {
  const std::string path = scratchDirectory() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the test below also sees errors that appear only then.
  out.close();
  if (!out) fail("the scratch file is written", path);
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void removeTree(const std::string& path) {
  // FTW_DEPTH visits contents before their directory, which could not be removed while full. A
  // failed removal returns nonzero and stops the walk.
  nftw(
      path.c_str(),
      [](const char* entry, const struct stat*, int, struct FTW*) { return std::remove(entry); },
      16, FTW_DEPTH | FTW_PHYS);
}

std::vector<std::string> listTree(const std::string& directory) {
  std::vector<std::string> entries;
  g_listing = &entries;
  g_listingRoot = directory.size() + 1;
  nftw(
      directory.c_str(),
      [](const char* entry, const struct stat*, int, struct FTW* where) {
        if (where->level > 0) g_listing->push_back(std::string(entry).substr(g_listingRoot));
        return 0;
      },
      16, FTW_PHYS);
  g_listing = nullptr;
  return entries;
}

void fail(const char* property, const std::string& detail) {
  std::fprintf(stderr, "\n== property broken: %s\n== %s\n", property, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

std::uint8_t InputReader::byte() { return m_at < m_size ? m_data[m_at++] : 0; }

std::uint32_t InputReader::u32() {
  std::uint32_t value = 0;
  // First byte highest: 01 02 with nothing after it gives 0x01020000.
  for (int i = 0; i < 4; ++i) value = value << 8 | byte();
  return value;
}

std::string InputReader::text(std::size_t maxLength) {
  std::size_t length = byte();
  if (length > maxLength) length = maxLength;
  if (length > m_size - (m_at < m_size ? m_at : m_size)) length = m_at < m_size ? m_size - m_at : 0;
  std::string out(reinterpret_cast<const char*>(m_data) + m_at, length);
  m_at += length;
  return out;
}

std::string InputReader::rest() {
  if (m_at >= m_size) return std::string();
  std::string out(reinterpret_cast<const char*>(m_data) + m_at, m_size - m_at);
  m_at = m_size;
  return out;
}

std::string printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return "\"" + out + "\"";
}

}  // namespace fuzz
