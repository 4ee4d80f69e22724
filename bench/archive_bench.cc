// Extraction of one embedded file from a launcher archive that the setup writes with the
// archive's own layout code.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "archive/archive_format.h"
#include "archive/file_index.h"
#include "driver/launcher.h"
#include "launch/test_support.h"
#include "platform/platform_impl.h"
#include "support/scratch_directory.h"

using test_support::ScratchDirectory;

namespace {

// Writes a stand-in launcher followed by one member of the given size, its index and the
// trailer.
void writeArchive(const std::string& path, long size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string launcher(4096, '\x7f');
  out << launcher;
  std::string block(1 << 20, '\0');
  // The multiplier is odd, so each run of 256 bytes holds every byte value once: 7, 138, 13 (269
  // mod 256) and so on.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
  // Whole blocks are written, so size must be a multiple of 1 MiB; otherwise the member would run
  // past the length recorded below and shift the index.
  for (long written = 0; written < size; written += static_cast<long>(block.size())) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  // The index starts right after the member: for 16 MiB that is 4096 + 16777216 = 16781312. The
  // sum has to fit in 32 bits.
  const std::int32_t indexOffset = static_cast<std::int32_t>(launcher.size() + size);
  std::string index;
  ArchiveFormat::appendFileCount(index, 1);
  ArchiveFormat::IndexEntry member;
  member.fileType = FILE_TYPE_APPLICATION_ARCHIVE;
  member.fileId = 1;
  member.length = static_cast<std::int32_t>(size);
  member.offset = static_cast<std::int32_t>(launcher.size());
  member.name = "member.bin";
  ArchiveFormat::appendIndexEntry(index, member);
  ArchiveFormat::appendTrailer(index, indexOffset);
  out << index;
}

void BM_ExtractMember(benchmark::State& state) {
  // The argument counts MiB, so 16 becomes 16777216 bytes.
  const long size = state.range(0) << 20;
  ScratchDirectory dir{"launch-test-"};
  const std::string archive = dir.path("launcher");
  writeArchive(archive, size);
  Launcher::m_launcherFileName = SString(archive.c_str());
  PlatformImpl::hideUI(0);

  FileIndexEntryPtrDeque index;
  FILE* stream = std::fopen(archive.c_str(), "rb");
  if (!stream) {
    state.SkipWithError("the archive cannot be read");
    return;
  }
  long indexOffset = 0;
  long identification = 0;
  loadTrailer(stream, indexOffset, identification);
  // The offset read from the trailer locates the index, so the trailer has to be loaded first.
  loadFileIndexEntries(stream, indexOffset, index);
  std::fclose(stream);

  const SString target(dir.directory("target").c_str());
  // Only extraction is timed; writing the archive and loading its index happen once, before the
  // loop.
  for (auto _ : state) {
    SString path = index.at(0)->extract(target);
    benchmark::DoNotOptimize(path);
  }
  state.SetBytesProcessed(state.iterations() * size);
  Launcher::m_launcherFileName = SString();
}
// Wall time makes the reported rate include time spent waiting for the disk, which CPU time would
// leave out.
BENCHMARK(BM_ExtractMember)
    ->Arg(1)
    ->Arg(16)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
