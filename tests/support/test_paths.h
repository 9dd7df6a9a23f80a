#pragma once
// Where the tests and benchmarks find the shared test data, their own fixtures and the programs
// they start, and which build they belong to. The build names these for test_paths.cpp alone:
// every other test file then compiles to the same object in any clone of the project (and in
// the sanitizer build, which reuses the normal build's test objects), so a clone in another
// folder (CI's) reuses the compile cache of this one. A path this build has no program for is
// empty.
namespace testpaths {
extern const char *const kTestData;         // ../shared/testdata beside the project
extern const char *const kCoreTestData;     // tests/support/data
extern const char *const kTestPictures;     // pictures the tests write for a person to look at
extern const char *const kM68kPrograms;     // the assembled 68000 test programs
extern const char *const kM68kGenDir;       // the generated 68000 handler sources
extern const char *const kVectorRules;      // the 68000 vectors' rule file
extern const char *const kM68kNm;           // m68k-linux-gnu-nm, or empty
extern const char *const kCheatsheetGolden; // the controls cheat sheet's golden texts
extern const char *const kSourceDir;        // the project's root
extern const char *const kCorvaneExe;       // the program
extern const char *const kScriptedExe;      // the program with the scripted test core
extern const char *const kCorerun;          // corerun
extern const char *const kBlitcmp;          // blitcmp
extern const char *const kSpawnProbe;       // the instance tests' "new copy"
extern const char *const kLibraFakes;       // the fake shader runtimes' folders
extern const bool kSanitizerBuild;          // this is the sanitizer pass's build (AddressSanitizer, UBSan)
} // namespace testpaths
