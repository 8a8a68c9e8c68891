// The window shell: builder, start-up hook, run, application handle and window creation. This header is
// portable; the GTK 3 + WebKitGTK backend lives in src/shell/gtk/.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/startup_context.hpp"
#include "app/window_config.hpp"
#include "support/result.hpp"

namespace corvanta::shell {

class Application;
struct AppState;

// A shared, cheaply copied reference to the running application.
class AppHandle {
public:
    explicit AppHandle(std::shared_ptr<AppState> state) : state_(std::move(state)) {}
    const std::shared_ptr<AppState>& state() const { return state_; }

private:
    std::shared_ptr<AppState> state_;
};

// The window object returned by a build; dropping it does not close the window.
class Window {
public:
    explicit Window(std::string label) : label_(std::move(label)) {}
    const std::string& label() const { return label_; }

private:
    std::string label_;
};

class WindowBuilder {
public:
    WindowBuilder(const AppHandle& app, WindowConfig config) : app_(app), config_(std::move(config)) {}
    // On the main thread the window and its web view exist when this returns.
    Result<Window> build() &&;

private:
    AppHandle app_;
    WindowConfig config_;
};

// The application being built, lent to the start-up hook.
class Application {
public:
    explicit Application(std::shared_ptr<AppState> state) : state_(std::move(state)) {}
    AppHandle handle() const { return AppHandle(state_); }

private:
    std::shared_ptr<AppState> state_;
};

using StartupHook = std::function<Result<Ok>(Application&)>;

class Builder {
public:
    // Draws the per-process invoke key; a failing random source is a fatal stop.
    Builder();
    Builder& setup(StartupHook hook);
    // Never returns on success: the process ends with the event loop's exit status. Returns only the error
    // of a failed build.
    Error run(StartupContext context) &&;

    const std::string& invoke_key() const { return invoke_key_; }

private:
    std::string invoke_key_;
    StartupHook hook_;
};

}  // namespace corvanta::shell
