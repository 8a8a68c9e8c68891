// What the page-script bridge asks of the window shell: every platform effect a command needs (scripts in
// windows, window operations, dialogs, clipboard, opening targets, HTTP transport, threads). The core decides
// everything (admission, arguments, scopes, refusals, texts); an implementation of this port only carries out.
//
// Threads. The core calls every method on the main thread (the thread of the event loop and the web views),
// except spawn() and post(), which it calls from any thread. An implementation calls every completion on the
// main thread, exactly once, either before the method returns or later. A completion that can no longer be
// honoured (its window went away) is still called, with a failure.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/window_config.hpp"
#include "support/result.hpp"

namespace corvanta::bridge {

template <typename T>
using Completion = std::function<void(Result<T>)>;

// ---- Windows ----------------------------------------------------------------------------------------------

// The sub-commands of the Window group's "manage", in the page's names (window_op_name).
enum class WindowOp : uint8_t {
    // Reads; the WindowAnswer alternative each one answers.
    ScaleFactor,        // double
    InnerPosition,      // PhysicalPosition
    OuterPosition,      // PhysicalPosition
    InnerSize,          // PhysicalSize
    OuterSize,          // PhysicalSize
    IsFullscreen,       // bool, like the nine below
    IsMinimized,
    IsMaximized,
    IsFocused,
    IsDecorated,
    IsResizable,
    IsMaximizable,
    IsMinimizable,
    IsClosable,
    IsVisible,
    Title,              // std::string
    CurrentMonitor,     // std::optional<Monitor>
    PrimaryMonitor,     // std::optional<Monitor>
    AvailableMonitors,  // std::vector<Monitor>
    Theme,              // Theme
    // Actions without a payload; every action answers monostate.
    Center,
    Maximize,
    Unmaximize,
    ToggleMaximize,  // never sent to the port: the core composes it from IsMaximized, Maximize, Unmaximize
    Minimize,
    Unminimize,
    Show,
    Hide,
    Close,
    SetFocus,
    StartDragging,
    Print,
    // Actions with a bool payload.
    SetResizable,
    SetMaximizable,
    SetMinimizable,
    SetClosable,
    SetDecorations,
    SetAlwaysOnTop,
    SetContentProtected,
    SetFullscreen,
    SetSkipTaskbar,
    SetCursorGrab,
    SetCursorVisible,
    SetIgnoreCursorEvents,
    // Actions with other payloads.
    SetTitle,              // std::string, without NUL (check_title)
    SetSize,               // Size
    SetMinSize,            // std::optional<Size>: none lifts the limit
    SetMaxSize,            // std::optional<Size>
    SetPosition,           // Position
    SetCursorPosition,     // Position
    RequestUserAttention,  // std::optional<Attention>: none ends a request
    SetIcon,               // Icon
    SetCursorIcon,         // std::string, one of cursor_icon_names()
    // Never sent to the port: the core composes it from IsResizable, IsMaximized, Maximize, Unmaximize.
    ToggleMaximizeIfResizable,
};

inline constexpr size_t kWindowOpCount = 54;

// "scaleFactor", "innerPosition", ..., "__toggleMaximize".
std::string_view window_op_name(WindowOp op);
std::optional<WindowOp> window_op_from_name(std::string_view name);

enum class Unit : uint8_t { Logical, Physical };

// Every value lies in the range of check_extent; physical ones are whole numbers.
struct Size {
    Unit unit = Unit::Logical;
    double width = 0;
    double height = 0;
};

struct Position {
    Unit unit = Unit::Logical;
    double x = 0;
    double y = 0;
};

enum class Attention : uint8_t { Critical, Informational };

// An image file's bytes (PNG, ICO, ...). The core reads icon files itself, inside the file-access scope.
struct ImageIcon {
    std::vector<uint8_t> bytes;
};

// Straight RGBA, rows top to bottom; rgba.size() == width * height * 4, both from 1 to 32767 (checked by the
// core).
struct RgbaIcon {
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
};

using Icon = std::variant<ImageIcon, RgbaIcon>;

// "default", "crosshair", "hand", ..., "rowResize": the names "setCursorIcon" accepts.
const std::vector<std::string_view>& cursor_icon_names();

struct WindowAction {
    WindowOp op = WindowOp::Title;
    // Which alternative an op carries is listed beside it in WindowOp; the others carry monostate.
    std::variant<std::monostate, bool, std::string, Size, std::optional<Size>, Position, std::optional<Attention>,
                 Icon>
        payload;
};

// What window reads answer, in physical pixels.
struct PhysicalPosition {
    int64_t x = 0;
    int64_t y = 0;
};

struct PhysicalSize {
    int64_t width = 0;
    int64_t height = 0;
};

struct Monitor {
    std::optional<std::string> name;
    PhysicalSize size;
    PhysicalPosition position;
    double scale_factor = 1;
};

// The answer to a "manage" sub-command: the alternative listed beside its op in WindowOp. The core writes it
// as the page's JSON.
using WindowAnswer = std::variant<std::monostate, bool, double, std::string, PhysicalPosition, PhysicalSize,
                                  std::optional<Monitor>, std::vector<Monitor>, Theme>;

// ---- Dialogs ----------------------------------------------------------------------------------------------

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without ".": "png"
};

struct OpenDialogRequest {
    std::optional<std::string> title;
    std::vector<FileFilter> filters;
    bool multiple = false;
    bool directory = false;  // pick folders instead of files
    std::optional<std::string> default_path;
};

struct SaveDialogRequest {
    std::optional<std::string> title;
    std::vector<FileFilter> filters;
    std::optional<std::string> default_path;
};

enum class MessageLevel : uint8_t { Info, Warning, Error };
// "messageDialog" shows one button, "askDialog" Yes and No, "confirmDialog" Ok and Cancel.
enum class MessageButtons : uint8_t { Ok, YesNo, OkCancel };

struct MessageDialogRequest {
    std::optional<std::string> title;
    std::string message;
    MessageLevel level = MessageLevel::Info;
    MessageButtons buttons = MessageButtons::Ok;
    // Labels that replace the buttons' own, in their order (one for Ok, two for the others); empty keeps them.
    std::vector<std::string> labels;
};

// ---- Opening targets --------------------------------------------------------------------------------------

// The programs Shell "open" may name in `with`.
enum class Program : uint8_t {
    Open,
    Start,
    XdgOpen,
    Gio,
    GnomeOpen,
    KdeOpen,
    Wslview,
    Firefox,
    GoogleChrome,
    Chromium,
    Safari,
};

std::string_view program_name(Program program);  // "xdg-open", "google-chrome", ...
std::optional<Program> program_from_name(std::string_view name);

// ---- HTTP -------------------------------------------------------------------------------------------------

struct HttpClientOptions {
    // Applied by the core, which follows redirects itself (HttpClient::send): none, at most 20; 0, none.
    std::optional<uint32_t> max_redirections;
    std::optional<std::chrono::milliseconds> connect_timeout;
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Checked and encoded by the core: the URL is absolute, without fragment, inside the HTTP scope, its query
// already appended; the method is an HTTP token; names and values hold no CR, LF or NUL; the body is encoded and its
// Content-Type is among the headers when the body needs one.
struct HttpRequest {
    std::string method;
    std::string url;
    HeaderList headers;
    std::optional<std::vector<uint8_t>> body;
    std::optional<std::chrono::milliseconds> timeout;
};

struct HttpResponse {
    std::string url;  // the request's
    uint16_t status = 0;
    HeaderList headers;  // in the order received, repeated names repeated
    std::vector<uint8_t> body;
};

// One per createClient; kept in the core's client table until dropClient.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    // One exchange: a redirect is never followed but answered as it came, since each hop is the core's to
    // test against the HTTP scope. Fails with the transport's own text ("Could not connect: ...").
    virtual void send(HttpRequest request, Completion<HttpResponse> done) = 0;
};

// ---- The port ---------------------------------------------------------------------------------------------

class ShellPort {
public:
    virtual ~ShellPort() = default;

    // Threads. spawn() runs work on a worker thread (never the main thread); post() runs a task on the main
    // thread. Both may be called from any thread; neither blocks on the work.
    virtual void spawn(std::function<void()> work) = 0;
    virtual void post(std::function<void()> task) = 0;

    // Runs script in the current document of the window with that label, without waiting for a result. A
    // label that names no open window drops the script.
    virtual void run_script(const std::string& label, std::string script) = 0;

    // Answers a call (CallOrigin::call) of the window with that label: the page script's reply function
    // gets callback_id and result_json (well-formed JSON in well-formed UTF-8). The shell may hand the
    // answer back with the message it answers; by default, and for a call it no longer holds, it runs the
    // reply script in the window.
    virtual void answer_call(const std::string& label, uint64_t call, uint32_t callback_id,
                             std::string_view result_json);

    // Whether document (numbered by the shell, counting the documents a window has shown) is still the
    // one shown in the window with that label. A reply to a document that has since been left must not
    // reach its successor, which may be another site's page.
    virtual bool is_current(const std::string& label, uint64_t document) const = 0;

    // Labels of the open windows.
    virtual std::vector<std::string> window_labels() const = 0;
    // Opens a window (the core has checked the label, valid and not in use, and check_window_description).
    virtual void create_window(WindowConfig config, Completion<Ok> done) = 0;
    // Carries out a "manage" sub-command on an open window; answers its value (see WindowOp) or a failure. A
    // window closed meanwhile fails with "webview not found: invalid label or it was closed".
    virtual void manage_window(const std::string& label, WindowAction action, Completion<WindowAnswer> done) = 0;

    // Native dialogs, modal for the window with that label. open_dialog answers the picked paths, empty
    // when cancelled; save_dialog the chosen path or none; message_dialog true for Ok or Yes, false for No,
    // Cancel and dismissal.
    virtual void open_dialog(const std::string& parent, OpenDialogRequest request,
                             Completion<std::vector<std::string>> done) = 0;
    virtual void save_dialog(const std::string& parent, SaveDialogRequest request,
                             Completion<std::optional<std::string>> done) = 0;
    virtual void message_dialog(const std::string& parent, MessageDialogRequest request, Completion<bool> done) = 0;

    // The system clipboard's text; none when it holds no text.
    virtual void write_clipboard_text(std::string text, Completion<Ok> done) = 0;
    virtual void read_clipboard_text(Completion<std::optional<std::string>> done) = 0;

    // Opens target with the desktop's default handler, or starts the named program with target as its one
    // argument: program and target are separate arguments of a direct exec, never a shell command line. The
    // core has checked target against the shell-open pattern and never passes one that begins with "-"; an
    // implementation still puts "--" before the target where the program takes it, and refuses a target
    // beginning with "-" where it does not. Fails with the handler's own text.
    virtual void open(std::string target, std::optional<Program> with, Completion<Ok> done) = 0;

    // A transport for one client of the HTTP client table. Scope and table are the core's business.
    virtual std::shared_ptr<HttpClient> create_http_client(const HttpClientOptions& options) = 0;
};

}  // namespace corvanta::bridge
