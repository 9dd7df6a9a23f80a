/*
 * Defines the testpaths constants that test_paths.h declares, each from a macro the build sets for
 * this file. A macro the build leaves undefined falls back to an empty string, so the constant is
 * "" rather than a compile error. kSanitizerBuild is set by whether CORVANE_SANITIZER_BUILD is
 * defined.
 */
#include "tests/support/test_paths.h"

// Each path comes from the build (tests/CMakeLists.txt); a build without that program leaves it empty.

namespace testpaths {
#ifndef CORVANE_TESTDATA
// This empty fallback applies to each macro below.
#define CORVANE_TESTDATA ""
#endif
#ifndef CORVANE_CORE_TEST_DATA
#define CORVANE_CORE_TEST_DATA ""
#endif
#ifndef CORVANE_TEST_PICTURES
#define CORVANE_TEST_PICTURES ""
#endif
#ifndef CORVANE_M68K_PROGRAMS
#define CORVANE_M68K_PROGRAMS ""
#endif
#ifndef CORVANE_M68K_GEN_DIR
#define CORVANE_M68K_GEN_DIR ""
#endif
#ifndef CORVANE_VECTOR_RULES
#define CORVANE_VECTOR_RULES ""
#endif
#ifndef CORVANE_M68K_NM
#define CORVANE_M68K_NM ""
#endif
#ifndef CORVANE_CHEATSHEET_GOLDEN
#define CORVANE_CHEATSHEET_GOLDEN ""
#endif
#ifndef CORVANE_SOURCE_DIR
#define CORVANE_SOURCE_DIR ""
#endif
#ifndef CORVANE_EXE
#define CORVANE_EXE ""
#endif
#ifndef CORVANE_SCRIPTED_EXE
#define CORVANE_SCRIPTED_EXE ""
#endif
#ifndef CORERUN_PATH
#define CORERUN_PATH ""
#endif
#ifndef BLITCMP_PATH
#define BLITCMP_PATH ""
#endif
#ifndef CORVANE_SPAWN_PROBE
#define CORVANE_SPAWN_PROBE ""
#endif
#ifndef CORVANE_LIBRA_FAKES
#define CORVANE_LIBRA_FAKES ""
#endif

// These need the extern declarations from the header included above. Without them, a
// namespace-scope const would have internal linkage, and other test files could not link to it.
const char *const kTestData = CORVANE_TESTDATA;
const char *const kCoreTestData = CORVANE_CORE_TEST_DATA;
const char *const kTestPictures = CORVANE_TEST_PICTURES;
const char *const kM68kPrograms = CORVANE_M68K_PROGRAMS;
const char *const kM68kGenDir = CORVANE_M68K_GEN_DIR;
const char *const kVectorRules = CORVANE_VECTOR_RULES;
const char *const kM68kNm = CORVANE_M68K_NM;
const char *const kCheatsheetGolden = CORVANE_CHEATSHEET_GOLDEN;
const char *const kSourceDir = CORVANE_SOURCE_DIR;
const char *const kCorvaneExe = CORVANE_EXE;
const char *const kScriptedExe = CORVANE_SCRIPTED_EXE;
const char *const kCorerun = CORERUN_PATH;
const char *const kBlitcmp = BLITCMP_PATH;
const char *const kSpawnProbe = CORVANE_SPAWN_PROBE;
const char *const kLibraFakes = CORVANE_LIBRA_FAKES;
#ifdef CORVANE_SANITIZER_BUILD
// Only whether the macro is defined counts here, not its value.
const bool kSanitizerBuild = true;
#else
const bool kSanitizerBuild = false;
#endif
} // namespace testpaths
