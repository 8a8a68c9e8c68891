// The bridge script that every document of a window receives before its own scripts, assembled from the
// JavaScript files in src/bridge/js/ (embedded at build time) and the window's template values; and the
// small scripts the native side runs in a page to deliver events and keep the window list current.
//
// Names the page sees: `window.__CORVANTA__` (convertFileSrc, transformCallback), `__CORVANTA_INVOKE__`,
// `__CORVANTA_POST_MESSAGE__`, `__CORVANTA_IPC_POST__`, `__CORVANTA_METADATA__`, `__CORVANTA_PATTERN__`,
// `ipc`; event names start with "corvanta://"; drag regions carry "data-corvanta-drag-region".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/local_origin.hpp"
#include "support/result.hpp"

namespace corvanta::bridge {

inline constexpr std::string_view kEventPrefix = "corvanta://";
// The texts the web view layer posts on mouse presses and moves; the window shell consumes them.
inline constexpr std::string_view kMouseDownText = "__corvanta_mousedown";
inline constexpr std::string_view kMouseMoveText = "__corvanta_mousemove";

// The window properties holding the event dispatcher and the listener registry: version-4 UUIDs, lower
// case and hyphenated, made on first use and the same for the rest of the process.
struct PageScriptNames {
    std::string dispatcher;
    std::string registry;
};
// Fails only when the secure random source does, and then on every call.
Result<PageScriptNames> page_script_names();

struct PageScriptValues {
    Platform platform = kPlatform;
    bool plain_http = false;        // Windows: custom schemes over "http://" instead of "https://"
    bool freeze_prototype = false;  // Object.prototype frozen before anything else of the bridge runs
    std::string invoke_key;
    std::string pattern = "brownfield";
    std::vector<std::string> window_labels;  // every open window, this one included
    std::string current_label;
};

// One JavaScript file with its template values filled in.
struct PageScriptPart {
    std::string_view name;  // the file's name without ".js"
    std::string text;
};

// Every part in the order the bridge script runs them: layer, poster, window_list, pattern, then (top
// frame only) ipc, core, dispatcher, page_load.
Result<std::vector<PageScriptPart>> page_script_parts(const PageScriptValues& values);

// What the window shell injects at document start, in this order. Only top_frame holds the invoke key, so
// a sub-frame never sees it; where the web view injects one script into every frame, all_frames followed by
// top_frame works as well, since the key-bearing and calling parts return at once in a sub-frame.
struct PageScripts {
    std::string all_frames;  // web view layer, message poster, window list, pattern object
    std::string top_frame;   // posting function, core script, event dispatcher, page-load notice
};
Result<PageScripts> page_scripts(const PageScriptValues& values);

// Runs the event dispatcher, if the page has one, with {event, windowLabel, payload}. payload_json must be
// one JSON value; source_label is the window the event comes from, none for "window-created".
Result<std::string> event_delivery_script(std::string_view dispatcher_name, std::string_view event,
                                          std::optional<std::string_view> source_label,
                                          std::string_view payload_json);

// Rewrites the window list's `__windows` to these labels.
Result<std::string> window_list_script(const std::vector<std::string>& labels);
// Removes one label from the window list, after that window was destroyed.
Result<std::string> window_removed_script(std::string_view label);

// `text` as a JavaScript string literal that is also a JSON string: quotes, backslashes, control characters
// and the two line separators U+2028 and U+2029 escaped. Fails on text that is not well-formed UTF-8.
Result<std::string> js_string(std::string_view text);

}  // namespace corvanta::bridge
