#include "driver/operations_test_support.h"


#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace ops_test {

void pack(const std::string& packTool, const std::string& launcher,
          const std::vector<Member>& members, const fs::path& output) {
  std::vector<std::string> args = {packTool, "create", "-o", output.string(), launcher};
  for (const Member& m : members)
    args.push_back(m.type + ":" + std::to_string(m.id) + ":" + m.file.string());
  ProcessResult r = runProcess(packTool, args, environmentWith({}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace ops_test
