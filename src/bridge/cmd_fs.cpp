// The Fs group: file I/O on paths inside the file-access scope. Runs on a worker thread.
//
// A path is acted on in the form its check approved, opened without following any link: a link swapped
// into the path after the check makes the act fail instead of reaching a file outside the scope. Answers
// and failures still show the path as the page gave it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "bridge/call.hpp"
#include "bridge/commands.hpp"
#include "platform/file.hpp"
#include "platform/no_follow.hpp"
#include "platform/path_ops.hpp"

namespace corvanta::bridge::detail {
namespace {

constexpr char kTraversal[] = "cannot traverse directory, rewrite the path without the use of `../`";

struct FsOptions {
    std::optional<platform::BaseDirectory> dir;
    bool append = false;
    bool recursive = false;
};

json::Reader<FsOptions> options_reader(bool with_append, bool with_recursive) {
    return [=](const json::Value& value) -> Result<FsOptions> {
        FsOptions options;
        json::Fields fields(with_recursive ? "DirOperationOptions" : "FileOperationOptions");
        fields.optional<platform::BaseDirectory>("dir", options.dir, read_base_directory);
        if (with_append) fields.defaulted<bool>("append", options.append, json::read_bool);
        if (with_recursive) fields.defaulted<bool>("recursive", options.recursive, json::read_bool);
        if (auto read = fields.read(value); !read) return read.error();
        return options;
    };
}

// A path argument: a string without a ".." component.
json::Reader<std::string> path_reader(const platform::PathRules& rules) {
    const std::string_view separators = rules.style == platform::PathStyle::Windows ? "/\\" : "/";
    return [separators](const json::Value& value) -> Result<std::string> {
        if (!value.IsString()) return json::invalid_type(value, "path string");
        std::string path(value.GetString(), value.GetStringLength());
        if (platform::path_ops::has_parent_component(path, separators)) return Error{kTraversal};
        return path;
    };
}

// A checked path: as the page named it, and as it is acted on.
struct Target {
    std::string shown;  // resolved against its base directory: what answers and failures show
    std::string form;   // the checked form with the shown path's tail, opened without following any link
};

// Whether a command acts on a final link itself (removing, renaming, creating a folder) or on its target.
enum class FinalLink : uint8_t { Followed, Itself };

// The separators and "." components after the last name ("/", "/."). Written there, they ask for a folder;
// the checked form has lost them, and gets them back so that the act fails as it would on the page's path.
std::string_view tail_of(std::string_view path) {
    size_t end = path.size();
    while (end > 0 && (path[end - 1] == '/' || (path[end - 1] == '.' && (end == 1 || path[end - 2] == '/')))) --end;
    return end == 0 ? std::string_view() : path.substr(end);
}

// The path resolved against its base directory and tested against the file-access scope.
Result<Target> checked(const State& state, const std::string& path, const std::optional<FsOptions>& options,
                       FinalLink final_link) {
    std::string resolved = path;
    if (options && options->dir) {
        auto joined = resolve_in_base(state, *options->dir, path);
        if (!joined)
            return with_context("path: " + path + ", base dir: " + std::string(platform::variable_name(*options->dir)),
                                kUnknownBaseDirectory);
        resolved = std::move(*joined);
    }
    const platform::PathScope& scope = *state.config.file_access;
    std::optional<std::string> form =
        final_link == FinalLink::Followed ? scope.allowed_form(resolved) : scope.allowed_entry(resolved);
    if (!form) return Error{"path not allowed on the configured scope: " + resolved};
    *form += tail_of(resolved);
    return Target{std::move(resolved), std::move(*form)};
}

Error io_failure(std::string_view context, int error_number) {
    return with_context(context, os_error_text(error_number));
}

Error io_failure(std::string_view context, no_follow::Errno error) { return io_failure(context, error.code); }

// FIFOs, sockets and devices can block or never end; a page has no business with them. A folder fails as
// the read itself would.
Result<Ok> refuse_special(std::string_view context, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return io_failure(context, EISDIR);
    if (!S_ISREG(info.st_mode)) return with_context(context, "not a regular file");
    return Ok{};
}

// Writes everything, retrying short writes.
int write_fully(int fd, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        done += static_cast<size_t>(n);
    }
    return 0;
}

Result<std::vector<uint8_t>> read_regular_file(const Target& target) {
    const std::string context = "path: " + target.shown;
    auto file = file::ReadOnlyFile::open(target.form);
    if (!file) {
        const file::OpenFailure& failure = file.error();  // worded as refuse_special words it
        if (failure.step == file::OpenFailure::Step::NotRegular && failure.code == 0)
            return with_context(context, "not a regular file");
        return io_failure(context, failure.code);
    }
    std::vector<uint8_t> bytes;
    if (file->size() > 0) bytes.reserve(static_cast<size_t>(file->size()));
    uint8_t buffer[65536];
    for (;;) {  // to the end as it is now, which may lie past the length it had when opened
        const ssize_t n = ::read(file->descriptor(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return io_failure(context, errno);
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

Result<Ok> write_all(const Target& target, const std::vector<uint8_t>& bytes, bool append) {
    const std::string context = "path: " + target.shown;
    // As for reading; the truncation waits until the file is known to be a regular one.
    const int flags = O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | (append ? O_APPEND : 0);
    auto file = no_follow::open(target.form, flags, 0666);
    if (!file) return io_failure(context, file.error());
    struct stat info {};
    if (::fstat(file->get(), &info) != 0) return io_failure(context, errno);
    if (auto refused = refuse_special(context, info); !refused) return refused.error();
    if (!append && ::ftruncate(file->get(), 0) != 0) return io_failure(context, errno);
    if (const int error = write_fully(file->get(), bytes.data(), bytes.size()); error != 0)
        return io_failure(context, error);
    if (const int error = file->close(); error != 0) return io_failure(context, error);
    return Ok{};
}

// As the standard library's copy_file with overwrite_existing did it, both ends opened without following a
// link: only regular files (ENOTSUP otherwise), not onto the source itself (EEXIST), the mode copied.
Result<Ok> copy_file(const Target& from, const Target& to) {
    const std::string context = "source: " + from.shown + ", destination: " + to.shown;
    auto target_info = no_follow::status(to.form);
    if (!target_info && target_info.error().code != ENOENT && target_info.error().code != ENOTDIR)
        return io_failure(context, target_info.error());
    auto source_info = no_follow::status(from.form);
    if (!source_info) return io_failure(context, source_info.error());
    if (!S_ISREG(source_info->st_mode) || (target_info && !S_ISREG(target_info->st_mode)))
        return io_failure(context, ENOTSUP);
    if (target_info && target_info->st_dev == source_info->st_dev && target_info->st_ino == source_info->st_ino)
        return io_failure(context, EEXIST);

    auto in = no_follow::open(from.form, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (!in) return io_failure(context, in.error());
    auto out = no_follow::open(to.form, O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK, S_IWUSR);
    if (!out) return io_failure(context, out.error());
    // What was opened is what counts: either end may have changed since it was looked at.
    struct stat source {}, target {};
    if (::fstat(in->get(), &source) != 0 || ::fstat(out->get(), &target) != 0) return io_failure(context, errno);
    if (!S_ISREG(source.st_mode) || !S_ISREG(target.st_mode)) return io_failure(context, ENOTSUP);
    if (source.st_dev == target.st_dev && source.st_ino == target.st_ino) return io_failure(context, EEXIST);
    if (::ftruncate(out->get(), 0) != 0 || ::fchmod(out->get(), source.st_mode & 07777) != 0)
        return io_failure(context, errno);

    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in->get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return io_failure(context, errno);
        if (n == 0) break;
        if (const int error = write_fully(out->get(), buffer, static_cast<size_t>(n)); error != 0)
            return io_failure(context, error);
    }
    if (const int error = out->close(); error != 0) return io_failure(context, error);
    return Ok{};
}

// A folder's entry names, without "." and "..".
Result<std::vector<std::string>, int> entry_names(DIR* dir) {
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    if (errno != 0) return errno;
    return names;
}

struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, CloseDir>;

// The folder as a directory stream; the stream owns the descriptor from then on.
Result<DirPtr, int> stream_of(no_follow::Fd folder) {
    DIR* dir = ::fdopendir(folder.get());
    if (dir == nullptr) return errno;
    folder.release();
    return DirPtr(dir);
}

// A folder's children, opened relative to it and never through a link.
no_follow::Fd open_child(DIR* dir, const std::string& name) {
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    return no_follow::Fd(::openat(::dirfd(dir), name.c_str(), kFlags));
}

// Entries sorted by name, their paths built on the page's path. A folder's children are listed when
// recursive; links are never followed, so a listing cannot loop or leave the folder.
Result<Ok> write_dir(JsonWriter& writer, const std::string& shown, no_follow::Fd folder, bool recursive) {
    auto dir = stream_of(std::move(folder));
    if (!dir) return io_failure("path: " + shown, dir.error());
    auto listed = entry_names(dir->get());
    if (!listed) return io_failure("path: " + shown, listed.error());
    std::vector<std::string>& names = *listed;
    std::sort(names.begin(), names.end());

    writer.StartArray();
    for (const std::string& name : names) {
        const std::string child = platform::path_ops::join_base(shown, name);
        writer.StartObject();
        writer.Key("path");
        write_string(writer, child);
        writer.Key("name");
        write_string(writer, name);
        writer.Key("children");
        struct stat info {};
        if (recursive && ::fstatat(::dirfd(dir->get()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode)) {
            no_follow::Fd sub = open_child(dir->get(), name);
            if (sub.get() < 0) return io_failure("path: " + child, errno);
            if (auto inner = write_dir(writer, child, std::move(sub), true); !inner) return inner;
        } else {
            writer.Null();
        }
        writer.EndObject();
    }
    writer.EndArray();
    return Ok{};
}

Answer read_dir(const Target& target, bool recursive) {
    auto folder = no_follow::open(target.form, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
    if (!folder) return io_failure("path: " + target.shown, folder.error());
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    if (auto listed = write_dir(writer, target.shown, std::move(folder).value(), recursive); !listed)
        return listed.error();
    return text_of(buffer);
}

Answer read_file(const Target& target, bool as_text) {
    auto bytes = read_regular_file(target);
    if (!bytes) return bytes.error();
    if (as_text) return json_string(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartArray();
    for (uint8_t b : *bytes) writer.Uint(b);
    writer.EndArray();
    return text_of(buffer);
}

// Everything inside the folder, links removed as links; the errno of the first failure, or 0. A name gone
// meanwhile is no failure: it was to go.
int remove_contents(no_follow::Fd folder) {
    auto dir = stream_of(std::move(folder));
    if (!dir) return dir.error();
    auto names = entry_names(dir->get());
    if (!names) return names.error();
    const int fd = ::dirfd(dir->get());
    for (const std::string& name : *names) {
        struct stat info {};
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            return errno;
        }
        const bool is_folder = S_ISDIR(info.st_mode);
        if (is_folder) {
            no_follow::Fd sub = open_child(dir->get(), name);
            if (sub.get() < 0) {
                if (errno == ENOENT) continue;
                return errno;
            }
            if (const int error = remove_contents(std::move(sub)); error != 0) return error;
        }
        if (::unlinkat(fd, name.c_str(), is_folder ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) return errno;
    }
    return 0;
}

Answer remove_dir(const Target& target, bool recursive) {
    const std::string context = "path: " + target.shown;
    auto parent = no_follow::open_parent(target.form);
    if (!parent) return io_failure(context, parent.error());
    if (recursive) {
        // The folder itself must be one; a link to a folder is not (lstat(2)).
        struct stat info {};
        if (::fstatat(parent->folder.get(), parent->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return io_failure(context, errno);
        if (!S_ISDIR(info.st_mode)) return io_failure(context, ENOTDIR);
        auto folder = no_follow::open_in(*parent, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
        if (!folder) return io_failure(context, folder.error());
        if (const int error = remove_contents(std::move(folder).value()); error != 0) return io_failure(context, error);
    }
    if (::unlinkat(parent->folder.get(), parent->written().c_str(), AT_REMOVEDIR) != 0)
        return io_failure(context, errno);
    return json_null();
}

Answer create_dir(const Target& target, bool recursive) {
    const std::string context = "path: " + target.shown;
    if (recursive) {
        if (auto made = no_follow::make_folders(target.form); !made) return io_failure(context, made.error());
        return json_null();
    }
    auto parent = no_follow::open_parent(target.form);
    if (!parent) return io_failure(context, parent.error());
    if (::mkdirat(parent->folder.get(), parent->written().c_str(), 0777) != 0) return io_failure(context, errno);
    return json_null();
}

Answer remove_file(const Target& target) {
    const std::string context = "path: " + target.shown;
    auto parent = no_follow::open_parent(target.form);
    if (!parent) return io_failure(context, parent.error());
    if (::unlinkat(parent->folder.get(), parent->written().c_str(), 0) != 0) return io_failure(context, errno);
    return json_null();
}

Answer rename_file(const Target& from, const Target& to) {
    const std::string context = "old path: " + from.shown + ", new path: " + to.shown;
    auto old_parent = no_follow::open_parent(from.form);
    if (!old_parent) return io_failure(context, old_parent.error());
    auto new_parent = no_follow::open_parent(to.form);
    if (!new_parent) return io_failure(context, new_parent.error());
    if (::renameat(old_parent->folder.get(), old_parent->written().c_str(), new_parent->folder.get(),
                   new_parent->written().c_str()) != 0)
        return io_failure(context, errno);
    return json_null();
}

}  // namespace

Result<std::vector<uint8_t>> read_scoped_file(const State& state, const std::string& path) {
    std::optional<std::string> form = state.config.file_access->allowed_form(path);
    if (!form) return Error{"path not allowed on the configured scope: " + path};
    *form += tail_of(path);
    return read_regular_file(Target{path, std::move(*form)});
}

Outcome run_fs(const Invocation& call, std::string_view command, const json::Value& message) {
    const State& state = *call.state;
    const auto path_arg = path_reader(state.config.file_access->rules());
    const bool dir_command = command == "readDir" || command == "createDir" || command == "removeDir";
    const auto options_arg = options_reader(command == "writeFile", dir_command);

    std::string path, second;
    std::vector<uint8_t> contents;
    std::optional<FsOptions> options;
    json::Fields fields("FsCommand");
    if (command == "copyFile") {
        fields.required("source", path, path_arg).required("destination", second, path_arg);
    } else if (command == "renameFile") {
        fields.required("oldPath", path, path_arg).required("newPath", second, path_arg);
    } else {
        fields.required("path", path, path_arg);
    }
    if (command == "writeFile") fields.required<std::vector<uint8_t>>("contents", contents, json::read_bytes);
    fields.optional("options", options, options_arg);
    if (auto read = fields.read(message); !read) return Answer(read.error());

    const bool recursive = options && options->recursive;
    // Removing, renaming and creating one folder act on a final link itself; every other command on what
    // it points to.
    const bool on_entry = command == "removeFile" || command == "removeDir" || command == "renameFile" ||
                          (command == "createDir" && !recursive);
    const FinalLink final_link = on_entry ? FinalLink::Itself : FinalLink::Followed;
    auto first = checked(state, path, options, final_link);
    if (!first) return Answer(first.error());
    const Target& target = *first;

    if (command == "copyFile" || command == "renameFile") {
        auto other = checked(state, second, options, final_link);
        if (!other) return Answer(other.error());
        if (command == "renameFile") return Answer(rename_file(target, *other));
        if (auto copied = copy_file(target, *other); !copied) return Answer(copied.error());
        return Answer(json_null());
    }

    if (command == "readFile") return Answer(read_file(target, false));
    if (command == "readTextFile") return Answer(read_file(target, true));
    if (command == "writeFile") {
        if (auto written = write_all(target, contents, options && options->append); !written)
            return Answer(written.error());
        return Answer(json_null());
    }
    if (command == "readDir") return Answer(read_dir(target, recursive));
    if (command == "createDir") return Answer(create_dir(target, recursive));
    if (command == "removeDir") return Answer(remove_dir(target, recursive));
    if (command == "removeFile") return Answer(remove_file(target));
    // exists: a final link is followed, and the form already has.
    return Answer(json_bool(no_follow::status(target.form).ok()));
}

}  // namespace corvanta::bridge::detail
