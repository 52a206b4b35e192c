#pragma once

class QApplication;

namespace testsupport {

// The process's one QApplication, on the offscreen platform whatever the environment says (keeping the options
// of an offscreen platform already chosen), so widget tests and screenshot programs never open a window on a real
// display. Created on first use and kept for the rest of the run.
QApplication& qtApplication();

// Light or dark: the Fusion style with its standard palette, or the same roles in dark colours.
void useColorScheme(bool dark);

}  // namespace testsupport
