// The Window group: "createWebview" from a window description, and "manage" with its 54 sub-commands.
// Both take their arguments in `data`, since "manage" has an argument named `cmd` of its own.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <type_traits>

#include "app/window_config.hpp"
#include "bridge/call.hpp"
#include "bridge/commands.hpp"

namespace corvanta::bridge::detail {
namespace {

// Failure text for "manage" when the target label is not among the open windows; it is checked on
// the main thread just before the action runs.
constexpr char kWebviewNotFound[] = "webview not found: invalid label or it was closed";

// Reader for the "options" field of createWebview: it turns the page's value back into JSON text
// and hands it to the shared window-config parser.
Result<WindowConfig> read_window_config(const json::Value& value) {
    // The text is our own rewriting of the page's value: a position in it would point nowhere the page knows.
    return parse_window_config(to_json(value), FaultPosition::Omitted);
}

// Reads the "type" tag of an adjacently tagged pair. A missing tag gives a missing-field error and
// a non-string gives an invalid-type error. Any other name gives an unknown-variant error listing
// both names, and the match is case-sensitive, so "logical" is refused.
Result<Unit> read_unit(const json::Value& object) {
    static constexpr std::string_view kUnits[] = {"Physical", "Logical"};
    const auto type = object.FindMember("type");
    if (type == object.MemberEnd()) return json::missing_field("type");
    if (!type->value.IsString()) return json::invalid_type(type->value, "variant identifier");
    const std::string_view name(type->value.GetString(), type->value.GetStringLength());
    if (name == "Physical") return Unit::Physical;
    if (name == "Logical") return Unit::Logical;
    return json::unknown_variant(name, kUnits);
}

// {type: "Logical" | "Physical", data: {first, second}}; physical values are whole numbers of the given kind.
template <typename Out>
Result<Out> read_pair(const json::Value& value, std::string_view what, std::string_view first,
                      std::string_view second, bool unsigned_physical) {
    // A non-object fails before the tag is read, with the enum named after what, for example
    // "adjacently tagged enum Size".
    if (!value.IsObject()) return json::invalid_type(value, "adjacently tagged enum " + std::string(what));
    auto unit = read_unit(value);
    if (!unit) return unit.error();
    const auto data = value.FindMember("data");
    if (data == value.MemberEnd()) return json::missing_field("data");
    double a = 0;
    double b = 0;
    // Logical values take any double. For Physical the reader is swapped so each value must pass a
    // 32-bit integer reader before it is widened to double: unsigned for sizes and signed for
    // positions.
    json::Reader<double> number = json::read_f64;
    if (*unit == Unit::Physical) {
        if (unsigned_physical) {
            number = [](const json::Value& v) -> Result<double> {
                auto n = json::read_u32(v);
                if (!n) return n.error();
                return static_cast<double>(*n);
            };
        } else {
            number = [](const json::Value& v) -> Result<double> {
                auto n = json::read_i32(v);
                if (!n) return n.error();
                return static_cast<double>(*n);
            };
        }
    }
    // The struct name in field errors joins unit and kind, for example "PhysicalSize" or
    // "LogicalPosition", so a missing "height" names the shape that was expected.
    const std::string name = std::string(*unit == Unit::Physical ? "Physical" : "Logical") + std::string(what);
    if (auto read = json::Fields(name).required(first, a, number).required(second, b, number).read(data->value); !read)
        return read.error();
    // The extent check is picked from Out and applied to both coordinates. Each check names its
    // own field in a failure, so the page learns which of the two was out of range.
    const Extent kind = std::is_same_v<Out, Size> ? Extent::Size : Extent::Position;
    if (auto checked = check_extent(first, a, kind); !checked) return checked.error();
    if (auto checked = check_extent(second, b, kind); !checked) return checked.error();
    // Size fills width and height, and Position fills x and y. The unit is copied so the port can
    // tell logical values from physical ones.
    Out out;
    out.unit = *unit;
    if constexpr (std::is_same_v<Out, Size>) {
        out.width = a;
        out.height = b;
    } else {
        out.x = a;
        out.y = b;
    }
    return out;
}

// Sizes take unsigned physical values.
Result<Size> read_size(const json::Value& value) { return read_pair<Size>(value, "Size", "width", "height", true); }

// Positions take signed physical values, so a negative x or y is accepted.
Result<Position> read_position(const json::Value& value) {
    return read_pair<Position>(value, "Position", "x", "y", false);
}

// What setIcon names: a file (read later, inside the scope), an image file's bytes, or RGBA pixels.
struct IconSource {
    // Set when the page named a path. The icon then stays default-constructed until run_window
    // replaces it with the file's bytes.
    std::optional<std::string> file;
    Icon icon;
};

// Tries the shapes in order: a string is a file path, an array is the bytes of an image file, and
// an object is RGBA pixels. A failed read inside a shape returns the one "did not match any
// variant" text and hides the inner field error. Checks after an RGBA object has matched report
// their own text.
Result<IconSource> read_icon_source(const json::Value& value) {
    const Error mismatch{"data did not match any variant of untagged enum Icon"};
    IconSource source;
    if (value.IsString()) {
        source.file = std::string(value.GetString(), value.GetStringLength());
        return source;
    }
    if (value.IsArray()) {
        auto bytes = json::read_bytes(value);
        if (!bytes) return mismatch;
        source.icon = ImageIcon{std::move(bytes).value()};
        return source;
    }
    RgbaIcon rgba;
    if (!value.IsObject() || !json::Fields("Rgba")
                                  .required<std::vector<uint8_t>>("rgba", rgba.rgba, json::read_bytes)
                                  .required<uint32_t>("width", rgba.width, json::read_u32)
                                  .required<uint32_t>("height", rgba.height, json::read_u32)
                                  .read(value))
        return mismatch;
    // Each dimension goes through the size extent check first, so an out-of-range width fails with
    // a message naming "width".
    if (auto checked = check_extent("width", rgba.width, Extent::Size); !checked) return checked.error();
    if (auto checked = check_extent("height", rgba.height, Extent::Size); !checked) return checked.error();
    // A zero dimension is refused here, before the byte-count comparison.
    if (rgba.width == 0 || rgba.height == 0) return Error{"invalid icon: it has no pixels"};
    // Example: 2 by 3 pixels need 2*3*4 = 24 bytes. The product is taken in 64 bits, so two large
    // 32-bit dimensions cannot wrap before the comparison.
    const uint64_t expected = uint64_t{rgba.width} * rgba.height * 4;
    if (rgba.rgba.size() != expected)
        return Error{"invalid icon: " + std::to_string(rgba.width) + " by " + std::to_string(rgba.height) +
                     " pixels need " + std::to_string(expected) + " bytes of RGBA data, not " +
                     std::to_string(rgba.rgba.size())};
    source.icon = std::move(rgba);
    return source;
}

// The parsed "cmd". action is what goes to the port. icon_file holds a setIcon path that is not
// yet read, because read_action does no file access and run_window reads the file before the main
// step.
struct ManageRequest {
    WindowAction action;
    std::optional<std::string> icon_file;
};

Result<ManageRequest> read_action(const json::Value& value) {
    // Built once, in WindowOp order from 0 to kWindowOpCount-1; it is the list quoted in
    // unknown-variant errors.
    static const std::vector<std::string_view> kNames = [] {
        std::vector<std::string_view> names;
        for (size_t i = 0; i < kWindowOpCount; ++i) names.push_back(window_op_name(static_cast<WindowOp>(i)));
        return names;
    }();
    if (!value.IsObject()) return json::invalid_type(value, "adjacently tagged enum WindowManagerCmd");
    const auto type = value.FindMember("type");
    if (type == value.MemberEnd()) return json::missing_field("type");
    if (!type->value.IsString()) return json::invalid_type(type->value, "variant identifier");
    const std::string_view name(type->value.GetString(), type->value.GetStringLength());
    const auto op = window_op_from_name(name);
    if (!op) return json::unknown_variant(name, kNames);

    ManageRequest request;
    request.action.op = *op;
    // Missing and null are told apart. required() fails only when the key is missing, so an
    // explicit null reaches the op's reader, which reports a type error. absent treats missing and
    // null alike, for ops whose payload is optional.
    const auto found = value.FindMember("payload");
    const json::Value* payload = found == value.MemberEnd() ? nullptr : &found->value;
    const bool absent = payload == nullptr || payload->IsNull();
    const auto required = [&]() -> Result<const json::Value*> {
        if (payload == nullptr) return json::missing_field("payload");
        return payload;
    };

    // Ops with no case below, such as IsMaximized, Maximize or ToggleMaximize, ignore any payload
    // and leave the action's payload default.
    switch (*op) {
        // These twelve ops each take one JSON boolean.
        case WindowOp::SetResizable:
        case WindowOp::SetMaximizable:
        case WindowOp::SetMinimizable:
        case WindowOp::SetClosable:
        case WindowOp::SetDecorations:
        case WindowOp::SetAlwaysOnTop:
        case WindowOp::SetContentProtected:
        case WindowOp::SetFullscreen:
        case WindowOp::SetSkipTaskbar:
        case WindowOp::SetCursorGrab:
        case WindowOp::SetCursorVisible:
        case WindowOp::SetIgnoreCursorEvents: {
            auto p = required();
            if (!p) return p.error();
            auto flag = json::read_bool(**p);
            if (!flag) return flag.error();
            request.action.payload = *flag;
            break;
        }
        case WindowOp::SetTitle: {
            auto p = required();
            if (!p) return p.error();
            auto title = json::read_string(**p);
            if (!title) return title.error();
            // check_title rejects a title that is a valid string but not allowed, before anything
            // reaches the main thread.
            if (auto checked = check_title(*title); !checked) return checked.error();
            request.action.payload = std::move(title).value();
            break;
        }
        case WindowOp::SetCursorIcon: {
            auto p = required();
            if (!p) return p.error();
            auto icon = json::read_string(**p);
            if (!icon) return icon.error();
            // The icon must exactly match one of the names from cursor_icon_names; otherwise the
            // error lists them all.
            const auto& names = cursor_icon_names();
            if (std::find(names.begin(), names.end(), *icon) == names.end())
                return json::unknown_variant(*icon, names);
            request.action.payload = std::move(icon).value();
            break;
        }
        case WindowOp::SetSize: {
            auto p = required();
            if (!p) return p.error();
            auto size = read_size(**p);
            if (!size) return size.error();
            request.action.payload = *size;
            break;
        }
        // A missing or null payload clears the limit with an empty optional; otherwise it must be
        // a Size, read as for SetSize.
        case WindowOp::SetMinSize:
        case WindowOp::SetMaxSize: {
            std::optional<Size> limit;
            if (!absent) {
                auto size = read_size(*payload);
                if (!size) return size.error();
                limit = *size;
            }
            request.action.payload = limit;
            break;
        }
        // Window and cursor positions both use the signed Position reader.
        case WindowOp::SetPosition:
        case WindowOp::SetCursorPosition: {
            auto p = required();
            if (!p) return p.error();
            auto position = read_position(**p);
            if (!position) return position.error();
            request.action.payload = *position;
            break;
        }
        // A missing or null payload gives an empty optional. Otherwise it must be an object whose
        // "type" is exactly "Critical" or "Informational".
        case WindowOp::RequestUserAttention: {
            std::optional<Attention> attention;
            if (!absent) {
                if (!payload->IsObject()) return json::invalid_type(*payload, "struct UserAttentionType");
                std::string kind;
                if (auto read = json::Fields("UserAttentionType")
                                    .required<std::string>("type", kind, json::read_string)
                                    .read(*payload);
                    !read)
                    return read.error();
                static constexpr std::string_view kKinds[] = {"Critical", "Informational"};
                if (kind == "Critical") {
                    attention = Attention::Critical;
                } else if (kind == "Informational") {
                    attention = Attention::Informational;
                } else {
                    return json::unknown_variant(kind, kKinds);
                }
            }
            request.action.payload = attention;
            break;
        }
        // The payload is {icon: ...}. A file path moves into icon_file, and the action's payload
        // holds the default Icon until run_window fills it.
        case WindowOp::SetIcon: {
            auto p = required();
            if (!p) return p.error();
            IconSource source;
            if (auto read = json::Fields("IconPayload")
                                .required<IconSource>("icon", source, read_icon_source)
                                .read(**p);
                !read)
                return read.error();
            request.icon_file = std::move(source.file);
            request.action.payload = std::move(source.icon);
            break;
        }
        // No other op reads a payload.
        default:
            break;
    }
    return request;
}

// The 9.0e15 bound keeps the int64 cast in range and below 2^53, where doubles still hold every
// integer. For example 1.5 is written as a double, while 3.0 is written as 3.
void write_number(JsonWriter& writer, double value) {
    // Whole numbers as integers: a scale factor of 2 reads "2", as the page expects. JSON has no NaN.
    if (!std::isfinite(value)) {
        writer.Null();
    } else if (value == std::trunc(value) && std::fabs(value) < 9.0e15) {
        writer.Int64(static_cast<int64_t>(value));
    } else {
        writer.Double(value);
    }
}

// Physical positions are written as integers.
void write_position(JsonWriter& writer, const PhysicalPosition& at) {
    writer.StartObject();
    writer.Key("x");
    writer.Int64(at.x);
    writer.Key("y");
    writer.Int64(at.y);
    writer.EndObject();
}

// Physical sizes are written as integers.
void write_size(JsonWriter& writer, const PhysicalSize& size) {
    writer.StartObject();
    writer.Key("width");
    writer.Int64(size.width);
    writer.Key("height");
    writer.Int64(size.height);
    writer.EndObject();
}

void write_monitor(JsonWriter& writer, const Monitor& monitor) {
    writer.StartObject();
    writer.Key("name");
    if (monitor.name) {
        write_string(writer, *monitor.name);
    } else {
        writer.Null();
    }
    writer.Key("size");
    write_size(writer, monitor.size);
    writer.Key("position");
    write_position(writer, monitor.position);
    writer.Key("scaleFactor");
    write_number(writer, monitor.scale_factor);
    writer.EndObject();
}

// Gives one JSON text for whichever alternative the answer holds. The static_assert in the last
// branch makes any added alternative other than Theme fail to compile until it gets its own
// branch.
std::string encode(const WindowAnswer& answer) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    std::visit(
        [&writer](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                writer.Null();
            } else if constexpr (std::is_same_v<T, bool>) {
                writer.Bool(value);
            } else if constexpr (std::is_same_v<T, double>) {
                write_number(writer, value);
            } else if constexpr (std::is_same_v<T, std::string>) {
                write_string(writer, value);
            } else if constexpr (std::is_same_v<T, PhysicalPosition>) {
                write_position(writer, value);
            } else if constexpr (std::is_same_v<T, PhysicalSize>) {
                write_size(writer, value);
            } else if constexpr (std::is_same_v<T, std::optional<Monitor>>) {
                if (value) {
                    write_monitor(writer, *value);
                } else {
                    writer.Null();
                }
            } else if constexpr (std::is_same_v<T, std::vector<Monitor>>) {
                writer.StartArray();
                for (const Monitor& monitor : value) write_monitor(writer, monitor);
                writer.EndArray();
            } else {
                static_assert(std::is_same_v<T, Theme>);
                writer.String(value == Theme::Dark ? "dark" : "light");
            }
        },
        answer);
    return text_of(buffer);
}

// False for non-bool answers as well as for false, so a query that returns something unexpected
// counts as "no".
bool is_true(const WindowAnswer& answer) {
    const bool* flag = std::get_if<bool>(&answer);
    return flag && *flag;
}

// A failure is passed on as the fail text, and a success as the encoded JSON.
void answer_with(const Reply& reply, const Result<WindowAnswer>& answer) {
    if (!answer) return reply.fail(answer.error().message);
    reply.succeed(encode(*answer));
}

// The reply is captured by value; copies share the same state, so whichever copy answers first
// counts once.
Completion<WindowAnswer> answering(const Reply& reply) {
    return [reply](Result<WindowAnswer> answer) { answer_with(reply, answer); };
}

// IsMaximized, then Maximize or Unmaximize.
void toggle_maximize(const std::shared_ptr<State>& state, const std::string& label, const Reply& reply) {
    // The second port call is made only from inside the first one's completion, so it acts on the
    // state just read. A failed query answers with that failure and changes nothing.
    state->port.manage_window(label, WindowAction{WindowOp::IsMaximized, {}},
                              [state, label, reply](Result<WindowAnswer> maximized) {
                                  if (!maximized) return answer_with(reply, maximized);
                                  const WindowOp next = is_true(*maximized) ? WindowOp::Unmaximize : WindowOp::Maximize;
                                  state->port.manage_window(label, WindowAction{next, {}}, answering(reply));
                              });
}

}  // namespace

// Both commands need "data". Any parse or check failure before the MainStep returns at once as an
// Answer, off the main thread.
Outcome run_window(const Invocation& call, std::string_view command, const json::Value& message) {
    const auto data = message.FindMember("data");
    if (data == message.MemberEnd()) return Answer(json::missing_field("data"));
    const std::shared_ptr<State>& state = call.state;

    if (command == "createWebview") {
        WindowConfig config;
        if (auto read = json::Fields("CreateWebview")
                            .required<WindowConfig>("options", config, read_window_config)
                            .read(data->value);
            !read)
            return Answer(read.error());
        // The description is checked here. Label validity and uniqueness are checked inside the
        // main step, where the port's window list is read.
        if (auto checked = check_window_description(config); !checked) return Answer(checked.error());
        return MainStep([state, config = std::move(config)](Reply reply) mutable {
            if (!is_valid_label(config.label)) return reply.fail(kInvalidLabelMessage);
            const auto open = state->port.window_labels();
            // A label that is already open fails with a text naming it, and create_window is not
            // called.
            if (std::find(open.begin(), open.end(), config.label) != open.end())
                return reply.fail("a window with label `" + config.label + "` already exists");
            state->port.create_window(std::move(config), [reply](Result<Ok> done) {
                if (!done) return reply.fail(done.error().message);
                reply.succeed(json_null());
            });
        });
    }

    // "label" is optional and "cmd" is required; read_action supplies the whole ManageRequest.
    std::optional<std::string> label;
    ManageRequest request;
    if (auto read = json::Fields("Manage")
                        .optional<std::string>("label", label, json::read_string)
                        .required<ManageRequest>("cmd", request, read_action)
                        .read(data->value);
        !read)
        return Answer(read.error());
    // A setIcon path is read here through read_scoped_file, before the main step. A read failure
    // answers at once and the window is not touched.
    if (request.icon_file) {
        auto bytes = read_scoped_file(*state, *request.icon_file);
        if (!bytes) return Answer(bytes.error());
        request.action.payload = Icon{ImageIcon{std::move(bytes).value()}};
    }

    // A missing or empty label targets the calling window. For example, label "" sent from window
    // "main" acts on "main".
    const std::string target = label && !label->empty() ? *label : call.label;
    return MainStep([state, target, action = std::move(request.action)](Reply reply) mutable {
        const auto open = state->port.window_labels();
        // Existence is checked when the step runs, so a window closed after parsing fails with
        // kWebviewNotFound.
        if (std::find(open.begin(), open.end(), target) == open.end()) return reply.fail(kWebviewNotFound);
        // The toggle ops are carried out as a query followed by a set, not passed to the port as
        // they are.
        if (action.op == WindowOp::ToggleMaximize) return toggle_maximize(state, target, reply);
        if (action.op == WindowOp::ToggleMaximizeIfResizable) {
            return state->port.manage_window(target, WindowAction{WindowOp::IsResizable, {}},
                          [state, target, reply](Result<WindowAnswer> resizable) {
                              if (!resizable) return answer_with(reply, resizable);
                              // A window that is not resizable answers null without any change.
                              if (!is_true(*resizable)) return reply.succeed(json_null());
                              toggle_maximize(state, target, reply);
                          });
        }
        // All other ops go to the port unchanged, and its answer is encoded by answering.
        state->port.manage_window(target, std::move(action), answering(reply));
    });
}

}  // namespace corvanta::bridge::detail
