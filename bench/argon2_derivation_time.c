/* The reference of the unlock's wait after its file dialog: one Argon2id key derivation at a
 * vault's costs (a 32-byte key), computed as the unlock computes it: on one thread, its working
 * memory in a mapping of its own advised to use huge pages (the secret arena's large block).
 * Beside it the same with one thread per lane, and on one thread with libargon2's own malloc.
 *   argon2_derivation_time MEMORY_KIB ITERATIONS LANES
 * prints "ONE_THREAD_MS PER_LANE_MS LIBRARY_MEMORY_MS" */
#include <argon2.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>

#define HUGE_PAGE ((size_t)2 << 20)

static size_t mapping_bytes(size_t bytes) {
  return (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
}

/* A mapping starting on a huge-page boundary: mapped larger, the ends cut off. */
static int allocate_mapped(uint8_t** memory, size_t bytes) {
  const size_t size = mapping_bytes(bytes);
  uint8_t* mapped =
      mmap(NULL, size + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    *memory = NULL;
    return 0;
  }
  uint8_t* aligned = (uint8_t*)(((uintptr_t)mapped + HUGE_PAGE - 1) & ~(uintptr_t)(HUGE_PAGE - 1));
  if (aligned != mapped) munmap(mapped, (size_t)(aligned - mapped));
  munmap(aligned + size, (size_t)(mapped + HUGE_PAGE - aligned));
  madvise(aligned, size, MADV_HUGEPAGE);
  *memory = aligned;
  return 0;
}

static void release_mapped(uint8_t* memory, size_t bytes) {
  munmap(memory, mapping_bytes(bytes));
}

static double derive_ms(uint32_t memory, uint32_t iterations, uint32_t lanes, uint32_t threads,
                        int mapped) {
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
                            .allocate_cbk = mapped ? allocate_mapped : NULL,
                            .free_cbk = mapped ? release_mapped : NULL,
                            .version = ARGON2_VERSION_13};
  const int status = argon2id_ctx(&context);
  clock_gettime(CLOCK_MONOTONIC, &b);
  if (status != ARGON2_OK) {
    fprintf(stderr, "%s\n", argon2_error_message(status));
    exit(1);
  }
  return (double)(b.tv_sec - a.tv_sec) * 1000.0 + (double)(b.tv_nsec - a.tv_nsec) / 1e6;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s MEMORY_KIB ITERATIONS LANES\n", argv[0]);
    return 2;
  }
  const uint32_t memory = (uint32_t)strtoul(argv[1], NULL, 10);
  const uint32_t iterations = (uint32_t)strtoul(argv[2], NULL, 10);
  const uint32_t lanes = (uint32_t)strtoul(argv[3], NULL, 10);
  const double one = derive_ms(memory, iterations, lanes, 1, 1);
  const double per_lane = derive_ms(memory, iterations, lanes, lanes, 1);
  const double library = derive_ms(memory, iterations, lanes, 1, 0);
  printf("%.1f %.1f %.1f\n", one, per_lane, library);
  return 0;
}
