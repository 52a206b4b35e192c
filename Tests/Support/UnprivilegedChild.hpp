#pragma once
// Runs part of a test without root's rights, for behaviour only an ordinary user meets (folders and
// files it may not open). As root the body runs in a forked child that has become nobody; as any
// other user it runs in place.

#include <functional>

namespace testsupport {

// The body's return value, or -1 when the child could not drop its rights or ended abnormally.
// The body reports its own failures (on standard error) and returns non-zero for them.
int runUnprivileged(const std::function<int()>& body);

}  // namespace testsupport
