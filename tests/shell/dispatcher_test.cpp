#include "shell/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "freed_memory_probe.h"
#include "shell/argument_readers.h"
#include "shell/command_reply.h"
#include "shell/dispatcher_texts.h"
#include "shell/task_pool.h"
#include "shell_test_doubles.h"

namespace kelvora::shell {
namespace {

using testing::Answers;
using testing::FakeHost;
using testing::recording_replier;
using namespace std::chrono_literals;

// What the test bodies saw; reset by the fixture.
struct BodyLog {
  std::atomic<int> runs{0};
  std::mutex mutex;
  std::thread::id thread;
};
BodyLog& body_log() {
  static BodyLog log;
  return log;
}
void note_body_run() {
  BodyLog& log = body_log();
  std::lock_guard lock(log.mutex);
  log.thread = std::this_thread::get_id();
  ++log.runs;
}

// Replies with the text argument `value` as a JSON string.
Result<SecretText> echo_body(CommandContext& context, json::Value& payload) {
  KELVORA_TRY_ASSIGN(SecretText value, read_text_arg(context, payload, "value"));
  note_body_run();
  return string_reply(std::move(value));
}

// Reads `id` (UUID) then `name` (text), as rename_category does.
Result<SecretText> two_keys_body(CommandContext& context, json::Value& payload) {
  KELVORA_TRY_ASSIGN(Uuid id, read_uuid_arg(context, payload, "id"));
  KELVORA_TRY_ASSIGN(SecretText name, read_text_arg(context, payload, "name"));
  note_body_run();
  return string_reply(SecretText(id.to_string() + "/" + std::string(name.view())));
}

Result<SecretText> flag_body(CommandContext& context, json::Value& payload) {
  KELVORA_TRY_ASSIGN(bool flag, read_bool_arg(context, payload, "requireKeyfile"));
  note_body_run();
  return SecretText(std::string_view(flag ? "true" : "false"));
}

Result<SecretText> no_args_body(CommandContext&, json::Value&) {
  note_body_run();
  return null_reply();
}

Result<SecretText> failing_body(CommandContext&, json::Value&) {
  note_body_run();
  return AppError::message("  the body's own text  ");
}

Result<SecretText> throwing_body(CommandContext&, json::Value&) {
  note_body_run();
  throw std::runtime_error("boom");
}

Result<SecretText> out_of_memory_body(CommandContext&, json::Value&) {
  note_body_run();
  throw std::bad_alloc();
}

// Dies by an exception while it holds the session mutex, as an unexpected fault would.
Result<SecretText> throwing_under_session_body(CommandContext& context, json::Value&) {
  auto guard = context.state.session.lock();
  note_body_run();
  if (guard) throw std::runtime_error("fault while holding the session");
  return null_reply();
}

constexpr CommandSpec kTable[] = {
    {"echo", false, &echo_body},
    {"echo_async", true, &echo_body},
    {"two_keys", false, &two_keys_body},
    {"flag_async", true, &flag_body},
    {"no_args", false, &no_args_body},
    {"failing", false, &failing_body},
    {"throwing", false, &throwing_body},
    {"throwing_async", true, &throwing_body},
    {"out_of_memory_async", true, &out_of_memory_body},
    {"throwing_under_session_async", true, &throwing_under_session_body},
};

constexpr std::string_view kUuid = "4b1f1c1e-8f7a-4c3d-9a2b-1c2d3e4f5a6b";

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    body_log().runs = 0;
    body_log().thread = {};
  }

  // Dispatches one call against the test table and returns its first answer.
  std::pair<bool, std::string> run(std::string_view name, std::string_view payload) {
    Answers answers;
    Replier replier = recording_replier(name, answers);
    EXPECT_TRUE(dispatch_command(kTable, context(), name, SecretText(payload), replier));
    auto answer = answers.first();
    last_thread_ = answers.thread;
    return answer;
  }

  CommandContext context() { return CommandContext{state_, host_, tasks_}; }

  AppState state_;
  FakeHost host_;
  TaskPool tasks_{2};
  std::thread::id last_thread_;
};

TEST_F(DispatcherTest, UnknownOrInexactNameIsNotHandledAndLeavesTheCallUnanswered) {
  for (std::string_view name : {"missing", "Echo", "echo ", "ech", ""}) {
    Answers answers;
    Replier replier = recording_replier(name, answers);
    EXPECT_FALSE(dispatch_command(kTable, context(), name, SecretText("{}"), replier)) << name;
    EXPECT_FALSE(replier.answered()) << name;
    EXPECT_EQ(answers.count(), 0u) << name;
  }
  EXPECT_EQ(body_log().runs, 0);
}

TEST_F(DispatcherTest, SynchronousCommandRunsAndAnswersOnTheCallingThread) {
  Answers answers;
  Replier replier = recording_replier("echo", answers);
  ASSERT_TRUE(
      dispatch_command(kTable, context(), "echo", SecretText(R"({"value":"a\"b"})"), replier));
  // Answered before dispatch_command returned, from this thread.
  ASSERT_EQ(answers.count(), 1u);
  EXPECT_EQ(answers.received[0], (std::pair<bool, std::string>{true, R"("a\"b")"}));
  EXPECT_EQ(answers.thread, std::this_thread::get_id());
  EXPECT_EQ(body_log().thread, std::this_thread::get_id());
}

TEST_F(DispatcherTest, AsynchronousCommandReadsRunsAndAnswersOnAPoolThread) {
  EXPECT_EQ(run("echo_async", R"({"value":"x"})"), (std::pair<bool, std::string>{true, "\"x\""}));
  EXPECT_NE(last_thread_, std::this_thread::get_id());
  EXPECT_EQ(body_log().thread, last_thread_);

  // A failing argument reader of an asynchronous command answers from the task as well.
  const auto refused = run("flag_async", R"({"requireKeyfile":"true"})");
  EXPECT_FALSE(refused.first);
  EXPECT_EQ(refused.second,
            invalid_argument_text("flag_async", "requireKeyfile",
                                  "invalid type: string \"true\", expected a boolean"));
  EXPECT_NE(last_thread_, std::this_thread::get_id());
  EXPECT_EQ(body_log().runs, 1);
}

TEST_F(DispatcherTest, ArgumentsAreReadInKeyOrderAndTheFirstFailureRejects) {
  struct Case {
    std::string payload;
    std::string expected;
  };
  const std::string uuid(kUuid);
  const Case cases[] = {
      {"{}", missing_argument_text("two_keys", "id")},
      {R"({"name":"n"})", missing_argument_text("two_keys", "id")},
      {R"({"id":5})", invalid_argument_text("two_keys", "id",
                                            "invalid type: integer `5`, expected a formatted "
                                            "UUID string")},
      {R"({"id":")" + uuid + R"("})", missing_argument_text("two_keys", "name")},
      {R"({"id":")" + uuid + R"(","name":null})",
       invalid_argument_text("two_keys", "name", "invalid type: null, expected a string")},
      {"[1,2]", missing_argument_text("two_keys", "id")},
      {"\"text\"", missing_argument_text("two_keys", "id")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run("two_keys", c.payload), (std::pair<bool, std::string>{false, c.expected}))
        << c.payload;
  }
  EXPECT_EQ(body_log().runs, 0);
}

TEST_F(DispatcherTest, UuidParseFailureIsWrappedIntoTheInvalidArgumentText) {
  const auto answer = run("two_keys", R"({"id":"not-a-uuid","name":"n"})");
  EXPECT_FALSE(answer.first);
  const std::string prefix = invalid_argument_text("two_keys", "id", "UUID parsing failed: ");
  EXPECT_EQ(answer.second.substr(0, prefix.size()), prefix) << answer.second;
  EXPECT_EQ(body_log().runs, 0);
}

TEST_F(DispatcherTest, ExtraKeysAreIgnored) {
  const std::string payload =
      R"({"zzz":[1,{"a":null}],"id":")" + std::string(kUuid) + R"(","name":"n","aaa":true})";
  EXPECT_EQ(run("two_keys", payload),
            (std::pair<bool, std::string>{true, "\"" + std::string(kUuid) + "/n\""}));
  EXPECT_EQ(run("no_args", R"({"anything":1})"), (std::pair<bool, std::string>{true, "null"}));
}

TEST_F(DispatcherTest, CommandWithoutArgumentsAcceptsAnyPayloadValue) {
  for (std::string_view payload : {"{}", "null", "[]", "5", "\"x\""}) {
    EXPECT_EQ(run("no_args", payload), (std::pair<bool, std::string>{true, "null"})) << payload;
  }
}

TEST_F(DispatcherTest, MalformedPayloadIsRejectedBeforeTheBody) {
  for (std::string_view name : {"no_args", "echo_async"}) {
    const auto answer = run(name, R"({"value":)");
    EXPECT_FALSE(answer.first);
    const std::string prefix = malformed_payload_text(name, "");
    EXPECT_EQ(answer.second.substr(0, prefix.size()), prefix) << answer.second;
    EXPECT_GT(answer.second.size(), prefix.size()) << "the parser's message is missing";
  }
  EXPECT_EQ(body_log().runs, 0);
}

TEST_F(DispatcherTest, BodyErrorTextIsPassedOnUnchanged) {
  EXPECT_EQ(run("failing", "{}"), (std::pair<bool, std::string>{false, "  the body's own text  "}));
}

TEST_F(DispatcherTest, UnexpectedFaultInABodyRejectsTheCallAndTheProcessGoesOn) {
  EXPECT_EQ(run("throwing", "{}"),
            (std::pair<bool, std::string>{false, command_fault_text("throwing")}));
  EXPECT_EQ(run("throwing_async", "{}"),
            (std::pair<bool, std::string>{false, command_fault_text("throwing_async")}));
  EXPECT_EQ(
      run("out_of_memory_async", "{}"),
      (std::pair<bool, std::string>{false, command_out_of_memory_text("out_of_memory_async")}));
  // The program's texts are Lithuanian, these too.
  EXPECT_EQ(command_out_of_memory_text("unlock_vault"),
            "Komandai „unlock_vault“ pritrūko atminties");
  EXPECT_EQ(command_fault_text("unlock_vault"), "Komanda „unlock_vault“ netikėtai nepavyko");
  // The pool still serves calls afterwards.
  EXPECT_EQ(run("echo_async", R"({"value":"after"})"),
            (std::pair<bool, std::string>{true, "\"after\""}));
}

TEST_F(DispatcherTest, FaultWhileHoldingTheSessionPoisonsItAndRejectsTheCall) {
  EXPECT_EQ(
      run("throwing_under_session_async", "{}"),
      (std::pair<bool, std::string>{false, command_fault_text("throwing_under_session_async")}));
  EXPECT_TRUE(state_.session.poisoned());
  EXPECT_FALSE(state_.clipboard.poisoned());
}

TEST_F(DispatcherTest, PayloadTextAndArgumentStringsAreWipedWhenReleased) {
  constexpr std::string_view kMarker = "Marker-Secret-7f3a9c";
  // Built in one buffer that outlives the probe, so that no freed temporary of the test itself
  // leaves the marker behind in memory that a later allocation could reuse.
  std::string payload;
  payload.reserve(128);
  payload.append(R"({"requireKeyfile":true,"password":")")
      .append(kMarker)
      .append(R"(","more":[")")
      .append(kMarker)
      .append(R"("]})");
  kelvora::testing::FreedMemoryProbe probe(kMarker);
  {
    // A pool of its own, joined before the probe is read, so that no worker still frees memory.
    TaskPool tasks(1);
    for (std::string_view name : {"no_args", "flag_async", "two_keys"}) {
      Answers answers;
      Replier replier = recording_replier(name, answers);
      ASSERT_TRUE(dispatch_command(kTable, CommandContext{state_, host_, tasks}, name,
                                   SecretText(payload), replier));
      answers.first();
    }
  }
  EXPECT_EQ(probe.hits(), 0u);
  EXPECT_EQ(body_log().runs, 2);  // two_keys is rejected after parsing the payload
}

TEST_F(DispatcherTest, ManyAsynchronousCallsAreEachAnsweredExactlyOnce) {
  constexpr int kCalls = 64;
  std::vector<std::unique_ptr<Answers>> answers;
  for (int i = 0; i < kCalls; ++i) {
    answers.push_back(std::make_unique<Answers>());
    Replier replier = recording_replier("echo_async", *answers.back());
    const std::string payload = R"({"value":")" + std::to_string(i) + R"("})";
    ASSERT_TRUE(dispatch_command(kTable, context(), "echo_async", SecretText(payload), replier));
    EXPECT_TRUE(replier.answered()) << "the task must own the call";
  }
  for (int i = 0; i < kCalls; ++i) {
    EXPECT_EQ(answers[i]->first(),
              (std::pair<bool, std::string>{true, "\"" + std::to_string(i) + "\""}));
  }
  std::this_thread::sleep_for(20ms);  // a second answer, if any, would have arrived by now
  for (int i = 0; i < kCalls; ++i) EXPECT_EQ(answers[i]->count(), 1u) << i;
}

TEST(ReplierTest, AnswersOnceAndRejectsWhenDroppedUnanswered) {
  Answers answers;
  {
    Replier replier = recording_replier("lock_vault", answers);
    replier.resolve(SecretText(std::string_view("null")));
    replier.reject("late");
    replier.resolve(SecretText(std::string_view("1")));
  }
  ASSERT_EQ(answers.count(), 1u);
  EXPECT_EQ(answers.received[0], (std::pair<bool, std::string>{true, "null"}));

  Answers dropped;
  {
    Replier replier = recording_replier("unlock_vault", dropped);
    Replier moved = std::move(replier);
  }
  ASSERT_EQ(dropped.count(), 1u);
  EXPECT_EQ(dropped.received[0],
            (std::pair<bool, std::string>{false, unanswered_call_text("unlock_vault")}));
}

TEST(ReplierTest, AnswerTurnsAnErrorIntoItsText) {
  Answers answers;
  Replier replier = recording_replier("x", answers);
  replier.answer(AppError::json("invalid type: null, expected a string", 1, 4));
  ASSERT_EQ(answers.count(), 1u);
  EXPECT_EQ(answers.received[0],
            (std::pair<bool, std::string>{
                false, "invalid type: null, expected a string at line 1 column 4"}));
}

}  // namespace
}  // namespace kelvora::shell
