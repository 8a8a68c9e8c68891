// Events between windows: the native record of page listeners, and the scripts that add and remove a
// listener in a page's registry (delivery is event_delivery_script in page_script.hpp).
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/page_script.hpp"

namespace corvanta::bridge {

inline constexpr char kInvalidEventNameMessage[] =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Letters and digits in the Unicode sense, "-", "/", ":" and "_" (the rule of window labels).
bool is_valid_event_name(std::string_view name);

// Per process: the listeners that pages registered, under the listening window's label. Thread-safe.
class ListenerRegistry {
public:
    // Records a listener of window for event, restricted to events from source_filter when set; answers a
    // fresh event id.
    uint32_t add(const std::string& window, const std::optional<std::string>& source_filter, const std::string& event);
    // False when window has no listener with that id for event.
    bool remove(const std::string& window, const std::string& event, uint32_t id);
    // Whether window listens for event recorded with exactly that filter (none: from any window).
    bool has_listener(const std::string& window, const std::optional<std::string>& source_filter,
                      const std::string& event) const;
    // The windows a window event from source goes to: those listening for it with no filter or with
    // source's label, in the order they first listened.
    std::vector<std::string> window_event_targets(const std::string& source, const std::string& event) const;
    // A new document (or none: the window is gone) starts without listeners.
    void forget_window(const std::string& window);

private:
    struct Listener {
        std::string window;
        std::optional<std::string> source_filter;
        std::string event;
        uint32_t id;
    };
    mutable std::mutex lock_;
    std::vector<Listener> listeners_;
    uint32_t next_id_ = 1;
};

// Creates the registry and the event's array when missing, and appends {id, windowLabel, handler: the
// window function "_" + handler}.
std::string listen_script(const PageScriptNames& names, std::string_view event,
                          const std::optional<std::string>& source_filter, uint32_t event_id, uint32_t handler);

// Removes the listener with that id from the event's array.
std::string unlisten_script(const PageScriptNames& names, std::string_view event, uint32_t event_id);

}  // namespace corvanta::bridge
