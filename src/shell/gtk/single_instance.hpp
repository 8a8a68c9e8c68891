// One instance per profile: a second start brings the running window to the front and ends with status 0.
#pragma once

#include <functional>
#include <string>

namespace corvanta::shell::gtk {

// Takes the profile lock in data_dir. Returns false when another process holds it (the caller then hands
// over to it and ends with status 0). Otherwise listens for hand-overs, calling present(startup_id) on the
// main thread, and returns true.
bool claim_single_instance(const std::string& data_dir, const std::string& runtime_dir,
                           std::function<void(const std::string&)> present);

// Asks the process that holds the profile lock to present its window; false when it could not be reached.
bool hand_over_to_running_instance(const std::string& runtime_dir);

}  // namespace corvanta::shell::gtk
