// The Path group: path text, no scope.
#include "bridge/call.hpp"
#include "bridge/commands.hpp"
#include "platform/path_ops.hpp"

namespace corvanta::bridge::detail {

// Which fields are required depends on the command: resolve and join read a "paths" list, every
// other command reads one "path". resolvePath also accepts "directory", and basename accepts
// "ext".
Outcome run_path(const Invocation& call, std::string_view command, const json::Value& message) {
    const State& state = *call.state;
    std::string path;
    std::vector<std::string> paths;
    std::optional<platform::BaseDirectory> directory;
    std::optional<std::string> ext;
    json::Fields fields("PathCommand");
    if (command == "resolve" || command == "join") {
        fields.required<std::vector<std::string>>("paths", paths, json::read_strings);
    } else {
        fields.required<std::string>("path", path, json::read_string);
    }
    if (command == "resolvePath") fields.optional<platform::BaseDirectory>("directory", directory, read_base_directory);
    if (command == "basename") fields.optional<std::string>("ext", ext, json::read_string);
    if (auto read = fields.read(message); !read) return Answer(read.error());

    if (command == "resolvePath") {
        // Without a base directory, the path is returned as given.
        if (!directory) return Answer(json_string(path));
        auto resolved = resolve_in_base(state, *directory, path);
        // Failure is reported as kUnknownBaseDirectory, with the path and the directory's variable
        // name as context.
        if (!resolved)
            return Answer(with_context("path: " + path + ", base dir: " + std::string(platform::variable_name(*directory)),
                                       kUnknownBaseDirectory));
        return Answer(json_string(*resolved));
    }
    if (command == "resolve") {
        std::optional<std::string> cwd;
        // The current-directory callback is optional; without it, paths resolve against "/".
        if (state.config.current_directory) cwd = state.config.current_directory();
        return Answer(json_string(platform::path_ops::resolve(cwd.value_or("/"), paths)));
    }
    if (command == "normalize") return Answer(json_string(platform::path_ops::normalize(path)));
    if (command == "join") return Answer(json_string(platform::path_ops::join(paths)));
    if (command == "dirname") {
        const auto parent = platform::path_ops::dirname(path);
        if (!parent) return Answer(Error{"Couldn't get the parent directory"});
        return Answer(json_string(*parent));
    }
    if (command == "extname") {
        const auto extension = platform::path_ops::extname(path);
        if (!extension) return Answer(Error{"Couldn't get the extension of the file"});
        return Answer(json_string(*extension));
    }
    if (command == "basename") {
        const auto name = platform::path_ops::basename(path, ext);
        if (!name) return Answer(Error{"Couldn't get the basename"});
        return Answer(json_string(*name));
    }
    // Any command not matched above is answered with whether the path is absolute.
    return Answer(json_bool(platform::path_ops::is_absolute(path)));
}

}  // namespace corvanta::bridge::detail
