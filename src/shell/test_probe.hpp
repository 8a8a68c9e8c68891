// A read-back channel for end-to-end tests, compiled into test variants only.
#pragma once

namespace corvanta::shell {

void enable_test_probe();

}  // namespace corvanta::shell
