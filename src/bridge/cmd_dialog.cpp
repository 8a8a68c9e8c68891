// The Dialog group: native dialogs through the port; picked paths join both path scopes.
#include "bridge/call.hpp"
#include "bridge/commands.hpp"
#include "support/ascii.hpp"

namespace corvanta::bridge::detail {
namespace {

// Both members are required, so a filter lacking "extensions" fails, and the whole "filters" list
// fails with it.
Result<FileFilter> read_filter(const json::Value& value) {
    FileFilter filter;
    auto read = json::Fields("DialogFilter")
                    .required<std::string>("name", filter.name, json::read_string)
                    .required<std::vector<std::string>>("extensions", filter.extensions, json::read_strings)
                    .read(value);
    if (!read) return read.error();
    return filter;
}

// Reads a JSON array of filters, passing each element through read_filter.
const json::Reader<std::vector<FileFilter>> kFilters = json::sequence_of<FileFilter>(read_filter);

// recursive never reaches the port. It only decides whether picked folders join the scopes
// recursively.
struct OpenOptions {
    OpenDialogRequest request;
    bool recursive = false;
};

Result<OpenOptions> read_open_options(const json::Value& value) {
    OpenOptions options;
    OpenDialogRequest& r = options.request;
    auto read = json::Fields("OpenDialogOptions")
                    .optional<std::string>("title", r.title, json::read_string)
                    .defaulted<std::vector<FileFilter>>("filters", r.filters, kFilters)
                    .defaulted<bool>("multiple", r.multiple, json::read_bool)
                    .defaulted<bool>("directory", r.directory, json::read_bool)
                    .optional<std::string>("defaultPath", r.default_path, json::read_string)
                    .defaulted<bool>("recursive", options.recursive, json::read_bool)
                    .read(value);
    if (!read) return read.error();
    return options;
}

Result<SaveDialogRequest> read_save_options(const json::Value& value) {
    SaveDialogRequest r;
    auto read = json::Fields("SaveDialogOptions")
                    .optional<std::string>("title", r.title, json::read_string)
                    .defaulted<std::vector<FileFilter>>("filters", r.filters, kFilters)
                    .optional<std::string>("defaultPath", r.default_path, json::read_string)
                    .read(value);
    if (!read) return read.error();
    return r;
}

// "warning" and "error" in any letter case; anything else is information.
MessageLevel level_of(const std::optional<std::string>& type) {
    if (!type) return MessageLevel::Info;
    const std::string lower = ascii::lower(*type);
    if (lower == "warning") return MessageLevel::Warning;
    if (lower == "error") return MessageLevel::Error;
    return MessageLevel::Info;
}

// A non-array fails as an invalid type. An array of another length fails as an invalid length,
// e.g. ["Yes"] fails with length 1. The element types are then checked by read_strings.
Result<std::vector<std::string>> read_two_labels(const json::Value& value) {
    if (!value.IsArray()) return json::invalid_type(value, "a tuple of size 2");
    if (value.Size() != 2) return json::invalid_length(value.Size(), "a tuple of size 2");
    return json::read_strings(value);
}

// The picked path joins both the file-access scope and the asset-protocol scope, with the given
// kind.
void add_picked(const State& state, const std::string& path, platform::Added kind) {
    // A path the scopes cannot take stays unreadable; the dialog's answer is still the user's choice.
    (void)add_to_both(*state.config.file_access, *state.config.asset_protocol, path, kind);
}

}  // namespace

// The calling window's label is handed to the port as each dialog's parent. openDialog and
// saveDialog are handled first, and every other command is treated as a message dialog.
Outcome run_dialog(const Invocation& call, std::string_view command, const json::Value& message) {
    const std::shared_ptr<State>& state = call.state;
    const std::string& parent = call.label;

    if (command == "openDialog") {
        OpenOptions options;
        if (auto read = json::Fields("OpenDialog").required<OpenOptions>("options", options, read_open_options).read(message);
            !read)
            return Answer(read.error());
        // multiple, directory and the folder kind are copied out before options.request is moved
        // into the port call. After the move, the request can no longer be read.
        return MainStep([state, parent, options = std::move(options)](Reply reply) mutable {
            const bool multiple = options.request.multiple;
            const bool directory = options.request.directory;
            const platform::Added folder_kind = options.recursive ? platform::Added::FolderRecursive : platform::Added::Folder;
            state->port.open_dialog(
                parent, std::move(options.request),
                [state, reply, multiple, directory, folder_kind](Result<std::vector<std::string>> picked) {
                    if (!picked) return reply.fail(picked.error().message);
                    // An empty pick means the dialog was dismissed and answers null.
                    if (picked->empty()) return reply.succeed(json_null());
                    // Every picked path joins the scopes before the answer is sent. Folders join
                    // as Folder, or as FolderRecursive when recursive was asked, and everything
                    // else joins as File.
                    for (const std::string& path : *picked)
                        add_picked(*state, path, directory ? folder_kind : platform::Added::File);
                    // In single mode only the first path is answered, e.g. ["/a", "/b"] answers
                    // "/a", though both paths were added to the scopes.
                    if (!multiple) return reply.succeed(json_string(picked->front()));
                    // In multiple mode the answer is a JSON array of the path strings, in the
                    // order the port gave them.
                    rapidjson::StringBuffer buffer;
                    JsonWriter writer(buffer);
                    writer.StartArray();
                    for (const std::string& path : *picked) write_string(writer, path);
                    writer.EndArray();
                    reply.succeed(text_of(buffer));
                });
        });
    }

    if (command == "saveDialog") {
        SaveDialogRequest request;
        if (auto read =
                json::Fields("SaveDialog").required<SaveDialogRequest>("options", request, read_save_options).read(message);
            !read)
            return Answer(read.error());
        return MainStep([state, parent, request = std::move(request)](Reply reply) mutable {
            state->port.save_dialog(parent, std::move(request), [state, reply](Result<std::optional<std::string>> chosen) {
                if (!chosen) return reply.fail(chosen.error().message);
                // No chosen path answers null and adds nothing to the scopes.
                if (!*chosen) return reply.succeed(json_null());
                add_picked(*state, **chosen, platform::Added::File);
                reply.succeed(json_string(**chosen));
            });
        });
    }

    // The fields are built up step by step. title, message and type are shared by every message
    // command, and only the button field differs.
    MessageDialogRequest request;
    std::optional<std::string> type;
    std::optional<std::string> button_label;
    std::optional<std::vector<std::string>> button_labels;
    json::Fields fields("MessageDialog");
    fields.optional<std::string>("title", request.title, json::read_string)
        .required<std::string>("message", request.message, json::read_string)
        .optional<std::string>("type", type, json::read_string);
    if (command == "messageDialog") {
        fields.optional<std::string>("buttonLabel", button_label, json::read_string);
    } else {
        // Every command other than messageDialog takes a pair of labels.
        fields.optional<std::vector<std::string>>("buttonLabels", button_labels, read_two_labels);
    }
    if (auto read = fields.read(message); !read) return Answer(read.error());
    // An unknown or absent type gives an information dialog.
    request.level = level_of(type);
    if (command == "messageDialog") {
        request.buttons = MessageButtons::Ok;
        if (button_label) request.labels = {*button_label};
    } else {
        // Only askDialog gets Yes/No; every other command here gets OK/Cancel.
        request.buttons = command == "askDialog" ? MessageButtons::YesNo : MessageButtons::OkCancel;
        if (button_labels) request.labels = *button_labels;
    }
    // messageDialog answers null, whatever button closed it. The other commands answer the port's
    // boolean.
    const bool answers_boolean = command != "messageDialog";
    return MainStep([state, parent, request = std::move(request), answers_boolean](Reply reply) mutable {
        state->port.message_dialog(parent, std::move(request), [reply, answers_boolean](Result<bool> answer) {
            if (!answer) return reply.fail(answer.error().message);
            reply.succeed(answers_boolean ? json_bool(*answer) : json_null());
        });
    });
}

}  // namespace corvanta::bridge::detail
