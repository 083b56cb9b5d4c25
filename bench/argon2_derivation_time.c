/* The reference of the unlock's wait after its file dialog: one Argon2id key derivation at a
 * vault's costs (a 32-byte key), computed on one thread as the unlock computes it, and beside it
 * with one thread per lane.
 *   argon2_derivation_time MEMORY_KIB ITERATIONS LANES   prints "ONE_THREAD_MS PER_LANE_MS" */
#include <argon2.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s MEMORY_KIB ITERATIONS LANES\n", argv[0]);
    return 2;
  }
  const uint32_t memory = (uint32_t)strtoul(argv[1], NULL, 10);
  const uint32_t iterations = (uint32_t)strtoul(argv[2], NULL, 10);
  const uint32_t lanes = (uint32_t)strtoul(argv[3], NULL, 10);
  for (uint32_t threads = 1;; threads = lanes) {
    static const char password[] = "correct horse battery staple";
    uint8_t salt[16] = {0x5c};
    uint8_t key[32];
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    argon2_context context = {.out = key,
                              .outlen = sizeof key,
                              .pwd = (uint8_t*)password,
                              .pwdlen = sizeof password - 1,
                              .salt = salt,
                              .saltlen = sizeof salt,
                              .t_cost = iterations,
                              .m_cost = memory,
                              .lanes = lanes,
                              .threads = threads,
                              .version = ARGON2_VERSION_13};
    const int status = argon2id_ctx(&context);
    clock_gettime(CLOCK_MONOTONIC, &b);
    if (status != ARGON2_OK) {
      fprintf(stderr, "%s\n", argon2_error_message(status));
      return 1;
    }
    printf("%.1f%s", (double)(b.tv_sec - a.tv_sec) * 1000.0 + (double)(b.tv_nsec - a.tv_nsec) / 1e6,
           threads == lanes ? "\n" : " ");
    if (threads == lanes) break;
  }
  return 0;
}
