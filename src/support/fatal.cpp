#include "support/fatal.hpp"

#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace corvanta {
namespace {

std::atomic<pthread_t> main_thread{};
std::atomic<bool> main_marked{false};

std::string thread_name() {
    if (main_marked.load() && pthread_equal(pthread_self(), main_thread.load())) return "main";
    char name[32] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0] != '\0') return name;
    return "<unnamed>";
}

// Best effort: an absent or broken stream must not change how the process ends.
void write_all(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

bool backtrace_wanted() {
    const char* value = std::getenv("CORVANTA_BACKTRACE");
    return value != nullptr && std::strcmp(value, "0") != 0 && value[0] != '\0';
}

}  // namespace

void mark_main_thread() {
    main_thread.store(pthread_self());
    main_marked.store(true);
}

void fatal_stop(SourceLocation where, std::string_view message) {
    std::fflush(stdout);
    std::string report = "thread '" + thread_name() + "' panicked at " + where.file + ":" +
                         std::to_string(where.line) + ":" + std::to_string(where.column) + ":\n";
    report.append(message);
    report += '\n';
    if (backtrace_wanted()) {
        write_all(report + "stack backtrace:\n");
        void* frames[64];
        int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    } else {
        report += "note: run with `CORVANTA_BACKTRACE=1` environment variable to display a backtrace\n";
        write_all(report);
    }
    // No unwinding and no exit handlers: the web view's and toolkit's clean-up must not run after a fatal
    // stop, which may come from inside their callbacks.
    ::_exit(101);
}

void fatal_unwrap(SourceLocation where, std::string_view error) {
    std::string message = "called `Result::unwrap()` on an `Err` value: ";
    message.append(error);
    fatal_stop(where, message);
}

}  // namespace corvanta
