#pragma once

// Whether the tests run with the sanitizers, which slow the code under test several times over.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVO_TEST_INSTRUMENTED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KELVO_TEST_INSTRUMENTED)
#define KELVO_TEST_INSTRUMENTED 1
#endif
#ifndef KELVO_TEST_INSTRUMENTED
#define KELVO_TEST_INSTRUMENTED 0
#endif

namespace kelvo::testing {

inline constexpr bool kInstrumented = KELVO_TEST_INSTRUMENTED != 0;

}  // namespace kelvo::testing
