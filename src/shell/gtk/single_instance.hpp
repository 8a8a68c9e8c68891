// One instance per profile: a second start brings the running window to the front and ends with status 0.
#pragma once

#include <functional>
#include <string>

namespace corvanta::shell::gtk {

// Takes the profile lock in data_dir. When another process holds it, asks that process to present its
// window and returns false (the caller then ends with status 0). Otherwise listens for such requests,
// calling present(startup_id) on the main thread, and returns true.
bool claim_single_instance(const std::string& data_dir, const std::string& runtime_dir,
                           std::function<void(const std::string&)> present);

}  // namespace corvanta::shell::gtk
