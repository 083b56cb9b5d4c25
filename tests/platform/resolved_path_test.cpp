#include "platform/resolved_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_paths.h"

namespace kelvora::platform {
namespace {

namespace fs = std::filesystem;

TEST(ResolvedPathTest, EveryNameOfAFileResolvesToTheSameName) {
  testing::TempDir temp;
  const fs::path dir = fs::canonical(temp.path());
  fs::create_directory(dir / "real");
  std::ofstream(dir / "real" / "v.kvl") << "x";
  fs::create_symlink(dir / "real" / "v.kvl", dir / "file-link.kvl");
  fs::create_directory_symlink(dir / "real", dir / "folder-link");
  const std::string expected = (dir / "real" / "v.kvl").string();

  struct Case {
    const char* name;
    std::string path;
    std::string resolved;
  };
  const Case cases[] = {
      {"the file itself", expected, expected},
      {"a link to the file", (dir / "file-link.kvl").string(), expected},
      {"through a linked folder", (dir / "folder-link" / "v.kvl").string(), expected},
      {"with dot and dot-dot", (dir / "real" / "." / ".." / "real" / "v.kvl").string(), expected},
      {"a new file in a linked folder", (dir / "folder-link" / "new.kvl").string(),
       (dir / "real" / "new.kvl").string()},
      {"a folder that does not exist", (dir / "absent" / "v.kvl").string(),
       (dir / "absent" / "v.kvl").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolve_picked_path(c.path), c.resolved);
  }
}

}  // namespace
}  // namespace kelvora::platform
