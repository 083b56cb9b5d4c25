#pragma once

#include <future>
#include <mutex>
#include <utility>

namespace kelvora::shell {

// A one-shot answer handed from the UI thread to a waiting worker. The first answer wins; an
// answer never given (the dialog vanished, the posted task was dropped) becomes `fallback` when
// the last holder lets go, so the waiting thread always wakes exactly once.
template <class T>
class AnswerOnce {
 public:
  explicit AnswerOnce(T fallback) : fallback_(std::move(fallback)) {}
  ~AnswerOnce() { answer(std::move(fallback_)); }
  AnswerOnce(const AnswerOnce&) = delete;
  AnswerOnce& operator=(const AnswerOnce&) = delete;

  std::future<T> future() { return promise_.get_future(); }
  void answer(T value) {
    std::call_once(once_, [&] { promise_.set_value(std::move(value)); });
  }

 private:
  std::promise<T> promise_;
  std::once_flag once_;
  T fallback_;
};

}  // namespace kelvora::shell
