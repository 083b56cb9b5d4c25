#include "shell/argument_readers.h"

#include <gtest/gtest.h>

#include <string>

#include "core/json/tree.h"
#include "shell/dispatcher_texts.h"
#include "shell/task_pool.h"

namespace kelvora::shell {
namespace {

// The readers need a context only for the command's name.
class NoHost final : public Host {
 public:
  DialogService& dialogs() override { std::abort(); }
  ClipboardService& clipboard() override { std::abort(); }
  BrowserService& browser() override { std::abort(); }
  const Clock& clock() override { std::abort(); }
  RandomSource& random() override { std::abort(); }
  vault::FileOperations& files() override { std::abort(); }
  void run_on_ui_after(std::chrono::seconds, std::function<void()>) override {}
};

class ArgumentReadersTest : public ::testing::Test {
 protected:
  json::Value parse(std::string_view text) {
    Result<json::Value> value = json::parse_value(text);
    EXPECT_TRUE(value.ok()) << text;
    return value.ok() ? std::move(value).value() : json::Value();
  }
  CommandContext context() {
    CommandContext c{state_, host_, tasks_};
    c.command = "cmd";
    return c;
  }
  std::string invalid(std::string_view key, std::string_view reason) {
    return invalid_argument_text("cmd", key, reason);
  }

  AppState state_;
  NoHost host_;
  TaskPool tasks_{1};
};

TEST_F(ArgumentReadersTest, TextReaderTakesOnlyStrings) {
  json::Value payload = parse(R"({"v":"p\u00e4ss"})");
  Result<SecretText> text = read_text_arg(context(), payload, "v");
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text->view(), "p\xc3\xa4ss");

  struct Case {
    std::string_view payload, found;
  };
  const Case refused[] = {
      {R"({"v":5})", "integer `5`"},
      {R"({"v":-1})", "integer `-1`"},
      {R"({"v":1.5})", "floating point `1.5`"},
      {R"({"v":null})", "null"},
      {R"({"v":true})", "boolean `true`"},
      {R"({"v":[]})", "sequence"},
      {R"({"v":{}})", "map"},
  };
  for (const Case& c : refused) {
    json::Value value = parse(c.payload);
    Result<SecretText> read = read_text_arg(context(), value, "v");
    ASSERT_FALSE(read.ok()) << c.payload;
    EXPECT_EQ(error_text(read.error()),
              invalid("v", "invalid type: " + std::string(c.found) + ", expected a string"));
  }
}

TEST_F(ArgumentReadersTest, UuidReaderAcceptsTheFormsAndRefusesOtherTypes) {
  for (std::string_view text :
       {"\"4b1f1c1e-8f7a-4c3d-9a2b-1c2d3e4f5a6b\"", "\"4B1F1C1E8F7A4C3D9A2B1C2D3E4F5A6B\"",
        "\"{4b1f1c1e-8f7a-4c3d-9a2b-1c2d3e4f5a6b}\"",
        "\"urn:uuid:4b1f1c1e-8f7a-4c3d-9a2b-1c2d3e4f5a6b\""}) {
    json::Value payload = parse(std::string(R"({"id":)") + std::string(text) + "}");
    Result<Uuid> id = read_uuid_arg(context(), payload, "id");
    ASSERT_TRUE(id.ok()) << text;
    EXPECT_EQ(id->to_string(), "4b1f1c1e-8f7a-4c3d-9a2b-1c2d3e4f5a6b");
  }
  json::Value number = parse(R"({"id":5})");
  Result<Uuid> refused = read_uuid_arg(context(), number, "id");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(error_text(refused.error()),
            invalid("id", "invalid type: integer `5`, expected a formatted UUID string"));

  json::Value empty = parse(R"({"id":""})");
  Result<Uuid> unparsed = read_uuid_arg(context(), empty, "id");
  ASSERT_FALSE(unparsed.ok());
  EXPECT_EQ(error_text(unparsed.error()),
            invalid("id",
                    "UUID parsing failed: invalid length: expected length 32 for simple "
                    "format, found 0"));
}

TEST_F(ArgumentReadersTest, BooleanReaderTakesOnlyTrueAndFalse) {
  json::Value payload = parse(R"({"t":true,"f":false,"s":"true","n":1})");
  EXPECT_EQ(read_bool_arg(context(), payload, "t").value(), true);
  EXPECT_EQ(read_bool_arg(context(), payload, "f").value(), false);
  Result<bool> text = read_bool_arg(context(), payload, "s");
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(error_text(text.error()),
            invalid("s", "invalid type: string \"true\", expected a boolean"));
  Result<bool> number = read_bool_arg(context(), payload, "n");
  ASSERT_FALSE(number.ok());
  EXPECT_EQ(error_text(number.error()),
            invalid("n", "invalid type: integer `1`, expected a boolean"));
}

TEST_F(ArgumentReadersTest, MissingKeyOrNonObjectPayloadGivesTheMissingKeyText) {
  for (std::string_view text : {R"({"other":"x"})", "null", "[\"x\"]", "\"x\"", "7"}) {
    json::Value payload = parse(text);
    Result<SecretText> read = read_text_arg(context(), payload, "value");
    ASSERT_FALSE(read.ok()) << text;
    EXPECT_EQ(error_text(read.error()), missing_argument_text("cmd", "value")) << text;
  }
}

// A two-field record for the generic record reader.
struct Pair {
  std::string first;
  bool second = false;
};
Result<Pair> pair_from_object(json::Object& object) {
  const json::Value* first = object.find("first");
  const json::Value* second = object.find("second");
  if (first == nullptr) return AppError::json("missing field `first`");
  if (second == nullptr) return AppError::json("missing field `second`");
  return Pair{std::string(first->as_string().view()), second->as_bool()};
}
Result<Pair> pair_from_array(json::Array& array) {
  if (array.size() != 2) {
    return AppError::json("invalid length " + std::to_string(array.size()) +
                          ", expected struct Pair with 2 elements");
  }
  return Pair{std::string(array[0].as_string().view()), array[1].as_bool()};
}

TEST_F(ArgumentReadersTest, RecordReaderDispatchesOnObjectOrArrayAndWrapsErrors) {
  auto read = [&](std::string_view text) {
    json::Value payload = parse(text);
    return read_record_arg(context(), payload, "input", "struct Pair", pair_from_object,
                           pair_from_array);
  };
  Result<Pair> object = read(R"({"input":{"second":true,"first":"a","extra":1}})");
  ASSERT_TRUE(object.ok());
  EXPECT_EQ(object->first, "a");
  EXPECT_TRUE(object->second);

  Result<Pair> array = read(R"({"input":["b",false]})");
  ASSERT_TRUE(array.ok());
  EXPECT_EQ(array->first, "b");

  Result<Pair> missing = read(R"({"input":{"first":"a"}})");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(error_text(missing.error()), invalid("input", "missing field `second`"));

  Result<Pair> short_array = read(R"({"input":["b"]})");
  ASSERT_FALSE(short_array.ok());
  EXPECT_EQ(error_text(short_array.error()),
            invalid("input", "invalid length 1, expected struct Pair with 2 elements"));

  Result<Pair> text = read(R"({"input":"x"})");
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(error_text(text.error()),
            invalid("input", "invalid type: string \"x\", expected struct Pair"));

  Result<Pair> absent = read(R"({"inputs":{}})");
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(error_text(absent.error()), missing_argument_text("cmd", "input"));
}

}  // namespace
}  // namespace kelvora::shell
