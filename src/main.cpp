// Entry point and start-up hook. The fatal stops below are reported at fixed places of this file (35:26
// the main window cannot be built, 44:14 a start-up conversion fails, 45:10 run fails), which are part of
// the program's documented output.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/startup_context.hpp"
#include "app/window_config.hpp"
#include "shell/shell.hpp"
#include "shell/test_probe.hpp"
#include "support/fatal.hpp"

namespace {

#ifdef CORVANTA_WINDOW_CONFIG_FILE
// Test variants carry another window description; the product always carries the fixed one.
constexpr std::string_view kDocument =
#include CORVANTA_WINDOW_CONFIG_FILE
    ;
#else
const std::string_view kDocument = corvanta::kWindowConfigDocument;
#endif

constexpr corvanta::SourceLocation kBuildWindow{"src/main.cpp", 35, 26};
constexpr corvanta::SourceLocation kStartupConversion{"src/main.cpp", 44, 14};
constexpr corvanta::SourceLocation kRun{"src/main.cpp", 45, 10};

// One line per call; a stream that is absent or closed drops it silently.
void write_line(std::FILE* stream, std::string line) {
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

corvanta::Result<corvanta::Ok> startup_hook(corvanta::shell::Application& app) {
    auto handle = app.handle();
    auto config = corvanta::parse_window_config(kDocument);
    if (!config) {
        write_line(stderr, "Failed to parse JSON: " + config.error().message);
        return corvanta::Ok{};
    }
    write_line(stdout, "Parsed WindowConfig: " + corvanta::debug_string(*config));
    auto window = corvanta::shell::WindowBuilder(handle, std::move(*config)).build();
    if (!window) corvanta::fatal_unwrap(kBuildWindow, window.error().message);
    return corvanta::Ok{};
}

corvanta::StartupConversions conversions() {
#ifdef CORVANTA_TEST_BAD_VERSION
    return {.version = CORVANTA_TEST_BAD_VERSION};
#else
    return {};
#endif
}

// Started from the desktop the standard streams may be closed; the display connection must never
// inherit their numbers, or our lines would be written into it.
void occupy_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) {
            int null = open("/dev/null", O_RDWR);
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
    }
}

}  // namespace

int main() {
    corvanta::mark_main_thread();
    occupy_closed_standard_streams();
    // A closed pipe on a standard stream must not end the process.
    std::signal(SIGPIPE, SIG_IGN);

#ifdef CORVANTA_TEST_HOOKS
    corvanta::shell::enable_test_probe();
#endif
    corvanta::shell::Builder builder;
#ifdef CORVANTA_TEST_HOOKS
    // Test variants only: lets a test prove that the key never reaches a page or a log.
    std::printf("INVOKE-KEY %s\n", builder.invoke_key().c_str());
    std::fflush(stdout);
#endif
    builder.setup(startup_hook);
    auto context = corvanta::build_startup_context(conversions());
    if (!context) corvanta::fatal_unwrap(kStartupConversion, context.error().message);
    corvanta::Error failure = std::move(builder).run(std::move(*context));
    corvanta::fatal_stop(kRun, "error while running the application: " + failure.message);
}
