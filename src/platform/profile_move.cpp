/*
 * Moves a fixed list of the web view's data entries from one folder to another and collects a
 * message for each entry that fails. move_entry tries a rename, and only when the two folders lie
 * on different file systems does it copy and then remove. move_web_view_entries skips entries
 * missing from the source or already present at the target.
 */
#include "platform/profile_move.hpp"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace corvanta::platform {
namespace {

namespace fs = std::filesystem;

// What the web view and its spelling checker write under their data folder, in every version we shipped.
constexpr std::string_view kEntries[] = {
    "cookies.sqlite", "cookies.sqlite-journal", "cookies.sqlite-wal", "cookies.sqlite-shm",
    "storage",        "localstorage",           "databases",          "indexeddb",
    "serviceworkers", "mediakeys",              "deviceidhashsalts",  "itp",
    "resourceloadstatistics", "hsts-storage.sqlite", "enchant",
};

std::error_code move_entry(const fs::path& source, const fs::path& target) {
    std::error_code error;
    fs::rename(source, target, error);
    // Any result other than a cross-device error, success included, is returned as it stands.
    if (error != std::errc::cross_device_link) return error;
    // Another file system: a copy first, so that a failure leaves the original whole.
    error.clear();
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        std::error_code ignored;
        // A partial copy is removed, so a later call finds the target absent and tries the entry
        // again.
        fs::remove_all(target, ignored);
        return error;
    }
    fs::remove_all(source, error);
    return error;
}

}  // namespace

std::vector<std::string> move_web_view_entries(const std::string& from, const std::string& to) {
    std::vector<std::string> failures;
    std::error_code error;
    // A missing source, a source that is not a folder, or one that is itself a link (the status
    // does not follow it) leaves nothing to move, so the list comes back empty.
    if (from.empty() || !fs::is_directory(fs::symlink_status(from, error))) return failures;
    fs::create_directories(to, error);
    for (const std::string_view name : kEntries) {
        const fs::path source = fs::path(from) / name;
        const fs::path target = fs::path(to) / name;
        if (!fs::exists(fs::symlink_status(source, error))) continue;
        if (fs::exists(fs::symlink_status(target, error))) continue;
        if (const std::error_code moved = move_entry(source, target))
            failures.push_back("cannot move " + source.string() + " to " + target.string() + ": " + moved.message());
    }
    return failures;
}

}  // namespace corvanta::platform
