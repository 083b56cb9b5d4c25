#pragma once

#include <type_traits>
#include <utility>

namespace kelvora::shell {

// The one boundary every GLib, GTK and WebKit callback goes through: a C++ exception must never
// unwind into C frames (that ends the program, or worse, leaves a loop half-run). Runs `body` and
// stops whatever it throws; a callback that must return something answers `fallback` then.
template <class Body>
void guarded(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    // Nothing is known about the fault here; the callback's safe default stands.
  }
}

template <class Body, class Fallback>
std::invoke_result_t<Body> guarded(Body&& body, Fallback fallback) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return fallback;
  }
}

}  // namespace kelvora::shell
