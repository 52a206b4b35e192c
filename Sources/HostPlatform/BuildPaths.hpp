#pragma once
// Paths of this build, for test programs that live outside the bundle. They are defined in a file the build
// generates, so that only that one file differs between two checkouts and everything else compiles the same.
namespace buildpaths {
extern const char* const bundleDir;
extern const char* const sourceDir;
extern const char* const fixturesDir;
// The small programs that tests start as child processes.
extern const char* const testProgramsDir;
// Where the screenshot programs write their pictures.
extern const char* const screenshotsDir;
}  // namespace buildpaths
