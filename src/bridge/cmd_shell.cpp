// The Shell group: "open" within the shell-open pattern; running programs is refused.
#include "bridge/call.hpp"
#include "bridge/commands.hpp"

namespace corvanta::bridge::detail {
namespace {

Result<Program> read_program(const json::Value& value) {
    auto name = json::read_string(value);
    if (!name) return name.error();
    if (auto program = program_from_name(*name)) return *program;
    return Error{"unknown program name: " + *name};
}

}  // namespace

Outcome run_shell(const Invocation& call, std::string_view command, const json::Value& message) {
    if (command != "open") return Answer(refusal("shell > execute or shell > sidecar"));

    std::string path;
    std::optional<Program> with;
    if (auto read = json::Fields("Open")
                        .required<std::string>("path", path, json::read_string)
                        .optional<Program>("with", with, read_program)
                        .read(message);
        !read)
        return Answer(read.error());

    const BridgeConfig& config = call.state->config;
    if (!config.shell_open || !config.shell_open->search(path))
        return Answer(Error{"failed to open: Scoped command argument at position 0 was found, but failed regex "
                            "validation " +
                            config.shell_open_pattern});
    // The pattern of this application never admits such a target; another one might, and a program must
    // never read the target as an option.
    if (path.starts_with("-")) return Answer(Error{"failed to open: a target may not begin with \"-\""});

    return MainStep([state = call.state, path = std::move(path), with](Reply reply) mutable {
        state->port.open(std::move(path), with, [reply](Result<Ok> done) {
            if (!done) return reply.fail("failed to open: " + done.error().message);
            reply.succeed(json_null());
        });
    });
}

}  // namespace corvanta::bridge::detail
