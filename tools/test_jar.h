// Test only: real jars for the tests of launcher-pack, written with libzip.
#ifndef TOOLS_TEST_JAR_H
#define TOOLS_TEST_JAR_H

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace test_jar {

// A zip of the entries (name, content), as a string of bytes; empty when libzip fails.
inline std::string jarBytes(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  std::string bytes;
  zip_t* archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
  if (archive) {
    zip_source_keep(target);
    for (const auto& entry : entries) {
      zip_source_t* data = zip_source_buffer(archive, entry.second.data(), entry.second.size(), 0);
      if (!data || zip_file_add(archive, entry.first.c_str(), data, ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(data);
      }
    }
    if (zip_close(archive) == 0 && zip_source_open(target) == 0) {
      char buffer[4096];
      for (zip_int64_t n; (n = zip_source_read(target, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(n));
      }
      zip_source_close(target);
    } else {
      zip_discard(archive);
    }
  }
  if (target) zip_source_free(target);
  zip_error_fini(&error);
  return bytes;
}

// A jar that holds the classes, given by binary name ("com.example.Main"), with a manifest.
inline std::string jarWithClasses(const std::vector<std::string>& classes) {
  std::vector<std::pair<std::string, std::string>> entries = {
      {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n"}};
  for (std::string name : classes) {
    for (char& c : name) {
      if (c == '.') c = '/';
    }
    entries.push_back({name + ".class", std::string("\xCA\xFE\xBA\xBE", 4)});
  }
  return jarBytes(entries);
}

}  // namespace test_jar

#endif  // TOOLS_TEST_JAR_H
