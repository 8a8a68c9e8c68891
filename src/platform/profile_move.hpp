// Earlier versions kept the web view's profile inside the application data folder, where the path scopes
// reach. At start-up its entries move to the profile's own folder, so a signed-in user stays signed in.
#pragma once

#include <string>
#include <vector>

namespace corvanta::platform {

// Moves each of the web view's entries that `from` holds and `to` lacks (an entry present in both stays
// where it is: nothing is overwritten or deleted), renaming where both folders share a file system and
// copying then removing where they do not. Anything else in `from` (the user's own files) stays. Returns a
// line for each entry that could not be moved.
std::vector<std::string> move_web_view_entries(const std::string& from, const std::string& to);

}  // namespace corvanta::platform
