#include "shell/harness/scripted_services.h"

#include <algorithm>
#include <limits>

namespace kelvora::shell::harness {

Result<void> ScriptedClipboard::write_text(const SecretText& text) {
  std::lock_guard lock(mutex_);
  content_ = text.clone();
  return success();
}

void ScriptedClipboard::clear_if_still_holds(SecretText text) {
  std::lock_guard lock(mutex_);
  if (content_ && *content_ == text) content_.reset();
}

std::optional<SecretText> ScriptedClipboard::read() const {
  std::lock_guard lock(mutex_);
  if (!content_) return std::nullopt;
  return content_->clone();
}

void ScriptedClipboard::set(SecretText text) {
  std::lock_guard lock(mutex_);
  content_ = std::move(text);
}

Result<void> ScriptedBrowser::open_uri(const SecretText& uri) {
  std::lock_guard lock(mutex_);
  // The browser's own copy: the address has left the program.
  opened_.emplace_back(uri.view());
  return success();
}

std::vector<std::string> ScriptedBrowser::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

namespace {

Timestamp real_time() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  return Timestamp{static_cast<std::int64_t>(seconds.count()),
                   static_cast<std::uint32_t>(nanos.count())};
}

}  // namespace

Timestamp ScriptedClock::now() const {
  std::lock_guard lock(mutex_);
  return fixed_ ? *fixed_ : real_time();
}

void ScriptedClock::set(Timestamp time) {
  std::lock_guard lock(mutex_);
  fixed_ = time;
}

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

void ScriptedClock::advance(std::uint64_t seconds) {
  std::lock_guard lock(mutex_);
  Timestamp time = fixed_ ? *fixed_ : real_time();
  // The room up to the largest time, counted without signed overflow (the time may lie far
  // before 1970, as year 0 does); the clock stops there.
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::uint64_t room = time.seconds >= 0
                                 ? kMax - static_cast<std::uint64_t>(time.seconds)
                                 : kMax + static_cast<std::uint64_t>(-(time.seconds + 1)) + 1;
  const std::uint64_t step = std::min(seconds, room);
  time.seconds = static_cast<std::int64_t>(static_cast<std::uint64_t>(time.seconds) + step);
  fixed_ = time;
}

void ScriptedTimers::schedule(std::chrono::seconds delay, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  const auto wait = static_cast<std::uint64_t>(std::max<std::int64_t>(delay.count(), 0));
  pending_.push_back(Timer{saturating_add(elapsed_, wait), next_sequence_++, std::move(task)});
}

void ScriptedTimers::advance(std::uint64_t seconds) {
  std::unique_lock lock(mutex_);
  elapsed_ = saturating_add(elapsed_, seconds);
  for (;;) {
    auto due =
        std::min_element(pending_.begin(), pending_.end(), [](const Timer& a, const Timer& b) {
          return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
        });
    if (due == pending_.end() || due->due > elapsed_) return;
    std::function<void()> task = std::move(due->task);
    pending_.erase(due);
    lock.unlock();  // a timer may schedule another
    try {
      task();
    } catch (...) {
      // A timer's fault ends that timer only, as on the UI loop.
    }
    lock.lock();
  }
}

}  // namespace kelvora::shell::harness
