#include "core/app_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "core/poisonable_mutex.h"
#include "core/result.h"
#include "platform/system_error.h"

namespace kelvora {
namespace {

TEST(AppErrorTest, TextForms) {
  EXPECT_EQ(error_text(AppError::message("  Seifas užrakintas \n")), "  Seifas užrakintas \n");
  EXPECT_EQ(error_text(AppError::io_code(ENOENT)),
            platform::system_error_message(ENOENT) + " (os error 2)");
  EXPECT_EQ(error_text(AppError::io_text("failed to write whole buffer")),
            "failed to write whole buffer");
  EXPECT_EQ(error_text(AppError::json("expected value", 1, 1)), "expected value at line 1 column 1");
  EXPECT_EQ(error_text(AppError::json("invalid type: integer `5`, expected a string")),
            "invalid type: integer `5`, expected a string");
  std::string sink = "x";
  write_error_text(AppError::json("trailing comma", 3, 0), sink);
  EXPECT_EQ(sink, "xtrailing comma at line 3 column 0");
  EXPECT_EQ(diagnostic_text(AppError::message("a")).rfind("Message(", 0), 0u);
}

TEST(AppErrorTest, SystemMessageHasNoTrailingBlanks) {
  const std::string text = platform::system_error_message(EACCES);
  ASSERT_FALSE(text.empty());
  EXPECT_FALSE(std::isspace(static_cast<unsigned char>(text.back())));
}

TEST(ResultTest, TryMacrosPropagateErrors) {
  auto inner = [](bool fail) -> Result<int> {
    if (fail) return AppError::message("bad");
    return 7;
  };
  auto outer = [&](bool fail) -> Result<int> {
    KELVORA_TRY_ASSIGN(int v, inner(fail));
    return v + 1;
  };
  EXPECT_EQ(outer(false).value(), 8);
  EXPECT_EQ(error_text(outer(true).error()), "bad");
}

TEST(PoisonableMutexTest, ExceptionWhileHeldPoisonsForever) {
  PoisonableMutex<int> mutex(1);
  {
    auto guard = mutex.lock();
    ASSERT_TRUE(guard.has_value());
    **guard = 2;
  }
  EXPECT_FALSE(mutex.poisoned());
  try {
    auto guard = mutex.lock();
    throw std::runtime_error("fault");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(mutex.poisoned());
  EXPECT_FALSE(mutex.lock().has_value());
  auto forced = mutex.lock_ignoring_poison();
  EXPECT_EQ(*forced, 2);
}

}  // namespace
}  // namespace kelvora
