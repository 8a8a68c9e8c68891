// The Event group: page listeners and events emitted by pages.
#include <algorithm>

#include "app/window_config.hpp"
#include "bridge/call.hpp"
#include "bridge/commands.hpp"

namespace corvanta::bridge::detail {
namespace {

Result<std::string> read_event_name(const json::Value& value) {
    auto name = json::read_string(value);
    if (!name) return name.error();
    // A name that is_valid_event_name refuses fails with kInvalidEventNameMessage instead of a
    // read error.
    if (!is_valid_event_name(*name)) return Error{kInvalidEventNameMessage};
    return name;
}

Result<std::string> read_window_label(const json::Value& value) {
    auto label = json::read_string(value);
    if (!label) return label.error();
    if (!is_valid_label(*label)) return Error{kInvalidLabelMessage};
    return label;
}

// Any JSON value is accepted and kept as JSON text, ready to be placed into the delivery script.
Result<std::string> read_payload(const json::Value& value) { return to_json(value); }

}  // namespace

Outcome run_event(const Invocation& call, std::string_view command, const json::Value& message) {
    const std::shared_ptr<State>& state = call.state;
    std::string event;
    std::optional<std::string> window_label;
    // The struct name only words error messages. Any command other than listen and unlisten is
    // treated as emit, and all three require "event".
    json::Fields fields(command == "listen" ? "Listen" : command == "emit" ? "Emit" : "Unlisten");
    fields.required<std::string>("event", event, read_event_name);

    if (command == "listen") {
        uint32_t handler = 0;
        fields.optional<std::string>("windowLabel", window_label, read_window_label)
            .required<uint32_t>("handler", handler, json::read_u32);
        if (auto read = fields.read(message); !read) return Answer(read.error());
        return MainStep([state, label = call.label, event, window_label, handler](Reply reply) {
            // The listener belongs to the calling document; its successor starts without listeners.
            if (!reply.document_current()) return reply.fail("the calling document was left");
            // The listener is registered under the calling window's label. The id returned goes to
            // the page's listen script with the page's handler, and back to the page for a later
            // unlisten.
            const uint32_t id = state->listeners.add(label, window_label, event);
            state->port.run_script(label, listen_script(state->config.page_names, event, window_label, id, handler));
            reply.succeed(json_uint(id));
        });
    }

    if (command == "unlisten") {
        uint32_t event_id = 0;
        fields.required<uint32_t>("eventId", event_id, json::read_u32);
        if (auto read = fields.read(message); !read) return Answer(read.error());
        return MainStep([state, label = call.label, event, event_id](Reply reply) {
            if (!reply.document_current()) return reply.fail("the calling document was left");
            // Removal is keyed by the calling label, event and id, and the page's own listener is
            // dropped by the unlisten script.
            state->listeners.remove(label, event, event_id);
            state->port.run_script(label, unlisten_script(state->config.page_names, event, event_id));
            reply.succeed(json_null());
        });
    }

    std::optional<std::string> payload;
    fields.optional<std::string>("windowLabel", window_label, read_window_label)
        .optional<std::string>("payload", payload, read_payload);
    if (auto read = fields.read(message); !read) return Answer(read.error());
    // The script is built once for all targets, with the emitting window's label as its source. An
    // absent payload is delivered as null.
    return MainStep([state, source = call.label, event, window_label, payload](Reply reply) {
        const auto script = event_delivery_script(state->config.page_names.dispatcher, event, source,
                                                  payload.value_or(json_null()));
        // A failure to build the delivery script fails the call, and no window receives anything.
        if (!script) return reply.fail(script.error().message);
        const auto open = state->port.window_labels();
        // With no windowLabel, every open window, the emitter included, runs the script. With one,
        // e.g. "main", only the window with that label runs it.
        for (const std::string& target : open)
            if (!window_label || *window_label == target) state->port.run_script(target, *script);
        reply.succeed(json_null());
    });
}

}  // namespace corvanta::bridge::detail
