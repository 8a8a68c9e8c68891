/*
 * Keeps a mutex-guarded list of page listeners, keyed by window label and event name, and builds
 * the JavaScript that mirrors each add and remove in a page's registry object. add hands out ids
 * from a counter. remove and has_listener match records exactly. window_event_targets picks the
 * receiving windows for an event from a given source, and forget_window drops all of a window's
 * records. The scripts put the registry and event names in through json_string, so they reach the
 * page as string literals.
 */
#include "bridge/events.hpp"

#include <algorithm>

#include "app/window_config.hpp"
#include "bridge/call.hpp"

namespace corvanta::bridge {
namespace {

// Gives the JavaScript literal null when there is no filter, otherwise the quoted JSON string.
std::string optional_string(const std::optional<std::string>& text) { return text ? json_string(*text) : "null"; }

// window[<registry name>], the name written as a JSON string.
std::string registry(const PageScriptNames& names) { return "window[" + json_string(names.registry) + "]"; }

}  // namespace

bool is_valid_event_name(std::string_view name) { return is_valid_label(name); }

uint32_t ListenerRegistry::add(const std::string& window, const std::optional<std::string>& source_filter,
                               const std::string& event) {
    std::lock_guard guard(lock_);
    uint32_t id = next_id_++;
    // Id 0 is never handed out. When the counter wraps from 4294967295 to 0, the 0 is skipped and
    // the next id is 1.
    if (id == 0) id = next_id_++;  // after wrapping around
    listeners_.push_back(Listener{window, source_filter, event, id});
    return id;
}

bool ListenerRegistry::remove(const std::string& window, const std::string& event, uint32_t id) {
    std::lock_guard guard(lock_);
    const auto found = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
        return l.id == id && l.window == window && l.event == event;
    });
    if (found == listeners_.end()) return false;
    listeners_.erase(found);
    return true;
}

bool ListenerRegistry::has_listener(const std::string& window, const std::optional<std::string>& source_filter,
                                    const std::string& event) const {
    std::lock_guard guard(lock_);
    return std::any_of(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
        return l.window == window && l.event == event && l.source_filter == source_filter;
    });
}

std::vector<std::string> ListenerRegistry::window_event_targets(const std::string& source,
                                                                const std::string& event) const {
    std::lock_guard guard(lock_);
    std::vector<std::string> targets;
    for (const Listener& l : listeners_) {
        // A filter matches only that exact source label; listeners without a filter take events
        // from any source.
        if (l.event != event || (l.source_filter && *l.source_filter != source)) continue;
        // Each window appears once even when several of its listeners match, in the order it first
        // listened.
        if (std::find(targets.begin(), targets.end(), l.window) == targets.end()) targets.push_back(l.window);
    }
    return targets;
}

void ListenerRegistry::forget_window(const std::string& window) {
    std::lock_guard guard(lock_);
    std::erase_if(listeners_, [&](const Listener& l) { return l.window == window; });
}

std::string listen_script(const PageScriptNames& names, std::string_view event,
                          const std::optional<std::string>& source_filter, uint32_t event_id, uint32_t handler) {
    const std::string reg = registry(names);
    const std::string name = json_string(event);
    // Object.create(null) has no prototype, so event names such as "constructor" find no inherited
    // property. defineProperty without flags makes the registry non-writable and non-configurable.
    return "(function(){if(" + reg + "===void 0){Object.defineProperty(window," +
           json_string(names.registry) + ",{value:Object.create(null)})}if(" + reg + "[" + name +
           "]===void 0){" + reg + "[" + name + "]=[]}" + reg + "[" + name + "].push({id:" + std::to_string(event_id) +
           ",windowLabel:" + optional_string(source_filter) + ",handler:window[\"_" + std::to_string(handler) +
           "\"]})})()";
}

std::string unlisten_script(const PageScriptNames& names, std::string_view event, uint32_t event_id) {
    const std::string reg = registry(names);
    // A missing registry, event array or id leaves the page unchanged.
    return "(function(){var r=" + reg + ";var l=r===void 0?void 0:r[" + json_string(event) +
           "];if(l){var i=l.findIndex(function(e){return e.id===" + std::to_string(event_id) +
           "});if(i>-1){l.splice(i,1)}}})()";
}

}  // namespace corvanta::bridge
