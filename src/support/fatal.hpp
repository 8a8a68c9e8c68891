// Fatal stop: a report on standard error naming the thread, the source location and the message, a hint
// on getting a backtrace, then exit status 101.
#pragma once

#include <string_view>

namespace corvanta {

struct SourceLocation {
    const char* file;
    unsigned line;
    unsigned column;
};

// Call once on the main thread before anything can stop, so reports name it "main".
void mark_main_thread();

[[noreturn]] void fatal_stop(SourceLocation where, std::string_view message);

// The message of a failed unwrap: "called `Result::unwrap()` on an `Err` value: " + the error.
[[noreturn]] void fatal_unwrap(SourceLocation where, std::string_view error);

}  // namespace corvanta
