#pragma once

// Reading harness replies in integration tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/json/tree.h"

namespace kelvora::testing {

// The reply's JSON text as a tree; a text that does not parse fails the test and gives null.
inline json::Value parse_reply(const std::string& text) {
  auto value = json::parse_value(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? std::move(value).value() : json::Value();
}

// A member's string, or "" when it is missing or not a string.
inline std::string text_of(const json::Value& value, std::string_view key) {
  const json::Value* found = value.find(key);
  return found != nullptr && found->is_string() ? std::string(found->as_string().view()) : "";
}

}  // namespace kelvora::testing
