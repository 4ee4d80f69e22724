// Small file and text helpers of the tests.
#ifndef TESTS_SUPPORT_TEST_TEXT_H
#define TESTS_SUPPORT_TEST_TEXT_H

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// Writes the file whole, making its directories; fails the test when it cannot.
void writeFile(const std::filesystem::path& path, const std::string& text, bool executable = false);
// The file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
std::vector<std::string> lines(const std::string& text);
bool contains(const std::string& text, const std::string& part);
// How often the part occurs in the text.
int occurrences(const std::string& text, const std::string& part);
// What follows the start on the first line that begins with it, leading blanks removed;
// "(missing)" when no line does.
std::string valueAfter(const std::string& text, const std::string& start);

}  // namespace test_support

#endif  // TESTS_SUPPORT_TEST_TEXT_H
