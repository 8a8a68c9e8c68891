// The Fs group: file I/O on paths inside the file-access scope. Runs on a worker thread.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "bridge/call.hpp"
#include "bridge/commands.hpp"
#include "bridge/path_ops.hpp"

namespace corvanta::bridge::detail {
namespace {

constexpr char kTraversal[] = "cannot traverse directory, rewrite the path without the use of `../`";

struct FsOptions {
    std::optional<BaseDirectory> dir;
    bool append = false;
    bool recursive = false;
};

json::Reader<FsOptions> options_reader(bool with_append, bool with_recursive) {
    return [=](const json::Value& value) -> Result<FsOptions> {
        FsOptions options;
        json::Fields fields(with_recursive ? "DirOperationOptions" : "FileOperationOptions");
        fields.optional<BaseDirectory>("dir", options.dir, read_base_directory);
        if (with_append) fields.defaulted<bool>("append", options.append, json::read_bool);
        if (with_recursive) fields.defaulted<bool>("recursive", options.recursive, json::read_bool);
        if (auto read = fields.read(value); !read) return read.error();
        return options;
    };
}

// A path argument: a string without a ".." component.
json::Reader<std::string> path_reader(const PathRules& rules) {
    const std::string_view separators = rules.style == PathStyle::Windows ? "/\\" : "/";
    return [separators](const json::Value& value) -> Result<std::string> {
        if (!value.IsString()) return json::invalid_type(value, "path string");
        std::string path(value.GetString(), value.GetStringLength());
        if (path_ops::has_parent_component(path, separators)) return Error{kTraversal};
        return path;
    };
}

// The path resolved against its base directory and tested against the file-access scope.
Result<std::string> checked(const State& state, const std::string& path, const std::optional<FsOptions>& options) {
    std::string resolved = path;
    if (options && options->dir) {
        auto joined = resolve_in_base(state, *options->dir, path);
        if (!joined)
            return with_context("path: " + path + ", base dir: " + std::string(variable_name(*options->dir)),
                                kUnknownBaseDirectory);
        resolved = std::move(*joined);
    }
    if (!state.config.file_access->is_allowed(resolved))
        return Error{"path not allowed on the configured scope: " + resolved};
    return resolved;
}

Error io_failure(std::string_view context, int error_number) {
    return with_context(context, os_error_text(error_number));
}

Error io_failure(std::string_view context, const std::error_code& code) {
    return code.category() == std::generic_category() || code.category() == std::system_category()
               ? io_failure(context, code.value())
               : with_context(context, code.message());
}

// Closes the descriptor on every way out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// FIFOs, sockets and devices can block or never end; a page has no business with them. A folder fails as
// the read itself would.
Result<Ok> refuse_special(std::string_view context, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return io_failure(context, EISDIR);
    if (!S_ISREG(info.st_mode)) return with_context(context, "not a regular file");
    return Ok{};
}


Result<Ok> write_all(const std::string& path, const std::vector<uint8_t>& bytes, bool append) {
    const std::string context = "path: " + path;
    // As for reading; the truncation waits until the file is known to be a regular one.
    Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (append ? O_APPEND : 0), 0666)};
    if (file.fd < 0) return io_failure(context, errno);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return io_failure(context, errno);
    if (auto refused = refuse_special(context, info); !refused) return refused.error();
    if (!append && ::ftruncate(file.fd, 0) != 0) return io_failure(context, errno);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return io_failure(context, errno);
        done += static_cast<size_t>(n);
    }
    if (::close(file.fd) != 0) {
        file.fd = -1;
        return io_failure(context, errno);
    }
    file.fd = -1;
    return Ok{};
}

// Entries sorted by name. A folder's children are listed when recursive; links are never followed, so a
// listing cannot loop or leave the folder.
Result<Ok> write_dir(JsonWriter& writer, const std::string& path, bool recursive) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return io_failure("path: " + path, errno);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    const int read_error = errno;
    ::closedir(dir);
    if (read_error != 0) return io_failure("path: " + path, read_error);
    std::sort(names.begin(), names.end());

    writer.StartArray();
    for (const std::string& name : names) {
        const std::string child = path_ops::join_base(path, name);
        writer.StartObject();
        writer.Key("path");
        write_string(writer, child);
        writer.Key("name");
        write_string(writer, name);
        writer.Key("children");
        struct stat info {};
        if (recursive && ::lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            if (auto listed = write_dir(writer, child, true); !listed) return listed;
        } else {
            writer.Null();
        }
        writer.EndObject();
    }
    writer.EndArray();
    return Ok{};
}

Answer read_file(const std::string& path, bool as_text) {
    auto bytes = read_regular_file(path);
    if (!bytes) return bytes.error();
    if (as_text) return json_string(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartArray();
    for (uint8_t b : *bytes) writer.Uint(b);
    writer.EndArray();
    return text_of(buffer);
}

Answer remove_dir(const std::string& path, bool recursive) {
    const std::string context = "path: " + path;
    if (!recursive) {
        if (::rmdir(path.c_str()) != 0) return io_failure(context, errno);
        return json_null();
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return io_failure(context, errno);
    if (!S_ISDIR(info.st_mode)) return io_failure(context, ENOTDIR);
    std::error_code code;
    std::filesystem::remove_all(path, code);
    if (code) return io_failure(context, code);
    return json_null();
}

}  // namespace

Result<std::vector<uint8_t>> read_regular_file(const std::string& path) {
    const std::string context = "path: " + path;
    // O_NONBLOCK: a FIFO would otherwise hold the worker until a writer comes; it is refused below.
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0) return io_failure(context, errno);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return io_failure(context, errno);
    if (auto refused = refuse_special(context, info); !refused) return refused.error();
    std::vector<uint8_t> bytes;
    if (info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return io_failure(context, errno);
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

Result<std::vector<uint8_t>> read_scoped_file(const State& state, const std::string& path) {
    if (!state.config.file_access->is_allowed(path)) return Error{"path not allowed on the configured scope: " + path};
    return read_regular_file(path);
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

    auto first = checked(state, path, options);
    if (!first) return Answer(first.error());
    const std::string& target = *first;

    if (command == "copyFile" || command == "renameFile") {
        auto other = checked(state, second, options);
        if (!other) return Answer(other.error());
        if (command == "copyFile") {
            std::error_code code;
            std::filesystem::copy_file(target, *other, std::filesystem::copy_options::overwrite_existing, code);
            if (code) return Answer(io_failure("source: " + target + ", destination: " + *other, code));
        } else if (::rename(target.c_str(), other->c_str()) != 0) {
            return Answer(io_failure("old path: " + target + ", new path: " + *other, errno));
        }
        return Answer(json_null());
    }

    const bool recursive = options && options->recursive;
    if (command == "readFile") return Answer(read_file(target, false));
    if (command == "readTextFile") return Answer(read_file(target, true));
    if (command == "writeFile") {
        if (auto written = write_all(target, contents, options && options->append); !written)
            return Answer(written.error());
        return Answer(json_null());
    }
    if (command == "readDir") {
        rapidjson::StringBuffer buffer;
        JsonWriter writer(buffer);
        if (auto listed = write_dir(writer, target, recursive); !listed) return Answer(listed.error());
        return Answer(text_of(buffer));
    }
    if (command == "createDir") {
        if (recursive) {
            std::error_code code;
            std::filesystem::create_directories(target, code);
            if (code) return Answer(io_failure("path: " + target, code));
        } else if (::mkdir(target.c_str(), 0777) != 0) {
            return Answer(io_failure("path: " + target, errno));
        }
        return Answer(json_null());
    }
    if (command == "removeDir") return Answer(remove_dir(target, recursive));
    if (command == "removeFile") {
        if (::unlink(target.c_str()) != 0) return Answer(io_failure("path: " + target, errno));
        return Answer(json_null());
    }
    // exists
    struct stat info {};
    return Answer(json_bool(::stat(target.c_str(), &info) == 0));
}

}  // namespace corvanta::bridge::detail
