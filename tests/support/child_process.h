#pragma once

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace kelvora {

// Runs `body` in a forked child and returns its exit status (-1 when it did not exit).
template <class Body>
int in_child(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// What a child that refuses itself every new thread found: the limit holds, could not be set, or
// does not hold on this machine.
enum class ThreadLimit { holds, not_set, not_holding };

// In a child: reaches RLIMIT_NPROC, so that the system refuses every new thread. The limit is not
// enforced for root, so a child of root goes on as nobody.
inline ThreadLimit refuse_new_threads() {
  const struct rlimit one { 1, 1 };
  if (::setrlimit(RLIMIT_NPROC, &one) != 0) return ThreadLimit::not_set;
  if (::geteuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
    return ThreadLimit::not_set;
  }
  try {
    std::thread([] {}).join();
    return ThreadLimit::not_holding;
  } catch (const std::system_error&) {
  }
  return ThreadLimit::holds;
}

}  // namespace kelvora
