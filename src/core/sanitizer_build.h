#pragma once

// Which sanitizer this translation unit is built with: GCC defines __SANITIZE_*__, Clang answers
// __has_feature. KELVORA_ASAN / KELVORA_TSAN are defined (as 1) only in such builds.
#if defined(__SANITIZE_ADDRESS__)
#define KELVORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVORA_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define KELVORA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KELVORA_TSAN 1
#endif
#endif
