// For functions whose long loops fill fixed tables at power-on: coverage
// feedback from them tells a fuzzer nothing new and costs most of its time
// per input, so fuzzing builds leave them uninstrumented.
#pragma once

#if defined(__clang__) && defined(__has_attribute)
#if __has_attribute(no_sanitize_coverage)
#define CX_NO_COVERAGE __attribute__((no_sanitize_coverage))
#endif
#endif
#ifndef CX_NO_COVERAGE
#define CX_NO_COVERAGE
#endif
