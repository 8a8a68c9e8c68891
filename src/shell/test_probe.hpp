// A read-back channel for end-to-end tests, in a library that only the test variants link.
#pragma once

namespace corvanta::shell {

// Attaches the hooks to every window built from now on.
void enable_test_probe();

}  // namespace corvanta::shell
