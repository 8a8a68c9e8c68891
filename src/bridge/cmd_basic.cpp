// The App, Notification and Clipboard groups.
#include "bridge/call.hpp"
#include "bridge/commands.hpp"

namespace corvanta::bridge::detail {

// The three version and name commands answer from the bridge config as JSON string literals. Any
// command other than those and "show" falls through to the "app > hide" refusal.
Outcome run_app(const Invocation& call, std::string_view command, const json::Value&) {
    const BridgeConfig& config = call.state->config;
    if (command == "getAppVersion") return Answer(json_string(config.package_version));
    if (command == "getAppName") return Answer(json_string(config.package_name));
    if (command == "getShellVersion") return Answer(json_string(config.shell_version));
    if (command == "show") return Answer(refusal("app > show"));
    return Answer(refusal("app > hide"));
}

// A permission request is always answered with the JSON string "denied". Any command other than
// "notification" and that request answers false.
Outcome run_notification(const Invocation&, std::string_view command, const json::Value&) {
    if (command == "notification") return Answer(refusal("notification > all"));
    if (command == "requestNotificationPermission") return Answer(json_string("denied"));
    return Answer(json_bool(false));
}

Outcome run_clipboard(const Invocation& call, std::string_view command, const json::Value& message) {
    if (command == "writeText") {
        std::string data;
        // A missing or non-string "data" is answered at once, before any deferred step is built.
        if (auto read = json::Fields("WriteText").required<std::string>("data", data, json::read_string).read(message);
            !read)
            return Answer(read.error());
        // The text is moved into the port. The port's completion turns a failure into reply.fail
        // with its message, and success into null.
        return MainStep([state = call.state, data = std::move(data)](Reply reply) mutable {
            state->port.write_clipboard_text(std::move(data), [reply](Result<Ok> done) {
                if (!done) return reply.fail(done.error().message);
                reply.succeed(json_null());
            });
        });
    }
    // Any command other than writeText reads the clipboard.
    return MainStep([state = call.state](Reply reply) {
        state->port.read_clipboard_text([reply](Result<std::optional<std::string>> text) {
            if (!text) return reply.fail(text.error().message);
            // An empty clipboard (no text) answers null, not an empty string.
            reply.succeed(*text ? json_string(**text) : json_null());
        });
    });
}

}  // namespace corvanta::bridge::detail
