// A window shell without a display for the bridge's tests: tasks run at once on the calling thread (or
// wait in a queue), scripts and effects are recorded, and every answer is a setting of the test.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/shell_port.hpp"

namespace corvanta::testing {

// Records every request and answers it synchronously, inside send.
class FakeHttpClient : public bridge::HttpClient {
public:
    std::vector<bridge::HttpRequest> requests;
    // Default reply for any URL that has no entry in answers.
    Result<bridge::HttpResponse> answer = bridge::HttpResponse{};
    // Answers for particular request URLs; any other URL gets `answer`.
    std::map<std::string, Result<bridge::HttpResponse>> answers;

    void send(bridge::HttpRequest request, bridge::Completion<bridge::HttpResponse> done) override {
        // The lookup happens before the request is moved into requests in the next line.
        const auto found = answers.find(request.url);
        requests.push_back(std::move(request));
        done(found == answers.end() ? answer : found->second);
    }
};

class FakeShellPort : public bridge::ShellPort {
public:
    // One recorded run_script call: the window label and the script text.
    struct Script {
        std::string label;
        std::string text;
    };

    // Queued: spawn() and post() keep tasks until run_queued(); otherwise they run at once.
    bool queue_tasks = false;
    std::deque<std::function<void()>> queued;

    std::vector<Script> scripts;
    // Windows that run_script accepts and window_labels reports. create_window appends to it.
    std::vector<std::string> labels{"main"};

    std::vector<WindowConfig> created;
    std::vector<std::pair<std::string, bridge::WindowAction>> managed;
    // The answer to a window operation; by default reads answer from `window_state`, actions nothing.
    std::function<Result<bridge::WindowAnswer>(const std::string&, const bridge::WindowAction&)> manage_answer;
    // Starting state read by manage_window. Ops that are not keys here get a default WindowAnswer.
    std::map<bridge::WindowOp, bridge::WindowAnswer> window_state{{bridge::WindowOp::IsMaximized, false},
                                                                  {bridge::WindowOp::IsResizable, true},
                                                                  {bridge::WindowOp::Title, std::string("Corvanta")}};

    std::vector<bridge::OpenDialogRequest> open_requests;
    Result<std::vector<std::string>> open_answer = std::vector<std::string>{};
    std::vector<bridge::SaveDialogRequest> save_requests;
    Result<std::optional<std::string>> save_answer = std::optional<std::string>{};
    std::vector<bridge::MessageDialogRequest> message_requests;
    Result<bool> message_answer = true;

    // Stays empty until a write succeeds. read_clipboard_text hands back this value.
    std::optional<std::string> clipboard;
    Result<Ok> clipboard_write_answer = Ok{};

    std::vector<std::pair<std::string, std::optional<bridge::Program>>> opened;
    Result<Ok> open_target_answer = Ok{};

    std::vector<bridge::HttpClientOptions> client_options;
    std::vector<std::shared_ptr<FakeHttpClient>> clients;

    // Counts only spawn calls; post runs through the same schedule without being counted.
    int spawned = 0;  // tasks handed to the worker pool

    void spawn(std::function<void()> work) override {
        ++spawned;
        schedule(std::move(work));
    }
    void post(std::function<void()> task) override { schedule(std::move(task)); }

    // Each task is popped before it runs, so tasks it queues while queue_tasks holds are run in
    // the same loop.
    void run_queued() {
        while (!queued.empty()) {
            auto task = std::move(queued.front());
            queued.pop_front();
            task();
        }
    }

    void run_script(const std::string& label, std::string script) override {
        // A script for a label not in labels is dropped without being recorded.
        if (std::find(labels.begin(), labels.end(), label) == labels.end()) return;
        scripts.push_back(Script{label, std::move(script)});
    }

    std::vector<std::string> window_labels() const override { return labels; }

    // Labels of windows whose calling document has been left.
    std::vector<std::string> left;
    // Answers, with the call numbers they carry; each is also run as the reply script, as a shell that
    // holds no answer for the message does.
    struct Answered {
        std::string label;
        uint64_t call = 0;
        uint32_t id = 0;
        std::string json;  // as handed to the shell
    };
    std::vector<Answered> answered;

    void answer_call(const std::string& label, uint64_t call, uint32_t callback_id,
                     std::string_view result_json) override {
        answered.push_back(Answered{label, call, callback_id, std::string(result_json)});
        // Records first, then hands the answer to the base implementation.
        ShellPort::answer_call(label, call, callback_id, result_json);
    }

    // The call number is ignored; a label counts as current unless it is listed in left.
    bool is_current(const std::string& label, uint64_t) const override {
        return std::find(left.begin(), left.end(), label) == left.end();
    }

    // The label is added before the call completes, so a script sent to the new window from done
    // is kept.
    void create_window(WindowConfig config, bridge::Completion<Ok> done) override {
        labels.push_back(config.label);
        created.push_back(std::move(config));
        done(Ok{});
    }

    void manage_window(const std::string& label, bridge::WindowAction action,
                       bridge::Completion<bridge::WindowAnswer> done) override {
        managed.emplace_back(label, action);
        // A set manage_answer replaces everything below, including the updates to window_state.
        if (manage_answer) return done(manage_answer(label, action));
        using bridge::WindowOp;
        // Maximize and Unmaximize update IsMaximized, so a later IsMaximized query sees the
        // change.
        switch (action.op) {
            case WindowOp::Maximize: window_state[WindowOp::IsMaximized] = true; break;
            case WindowOp::Unmaximize: window_state[WindowOp::IsMaximized] = false; break;
            default: break;
        }
        const auto found = window_state.find(action.op);
        // Maximize itself is not a key, so it completes with a default WindowAnswer.
        done(found != window_state.end() ? found->second : bridge::WindowAnswer{});
    }

    void open_dialog(const std::string&, bridge::OpenDialogRequest request,
                     bridge::Completion<std::vector<std::string>> done) override {
        open_requests.push_back(std::move(request));
        done(open_answer);
    }
    void save_dialog(const std::string&, bridge::SaveDialogRequest request,
                     bridge::Completion<std::optional<std::string>> done) override {
        save_requests.push_back(std::move(request));
        done(save_answer);
    }
    void message_dialog(const std::string&, bridge::MessageDialogRequest request, bridge::Completion<bool> done) override {
        message_requests.push_back(std::move(request));
        done(message_answer);
    }

    void write_clipboard_text(std::string text, bridge::Completion<Ok> done) override {
        // The clipboard changes only when the configured answer tests true, and done receives that
        // same answer either way.
        if (clipboard_write_answer) clipboard = std::move(text);
        done(clipboard_write_answer);
    }
    void read_clipboard_text(bridge::Completion<std::optional<std::string>> done) override { done(clipboard); }

    void open(std::string target, std::optional<bridge::Program> with, bridge::Completion<Ok> done) override {
        opened.emplace_back(std::move(target), with);
        done(open_target_answer);
    }

    // Each call makes a new client and keeps it in clients, so a test can set its answers and read
    // its requests.
    std::shared_ptr<bridge::HttpClient> create_http_client(const bridge::HttpClientOptions& options) override {
        client_options.push_back(options);
        clients.push_back(std::make_shared<FakeHttpClient>());
        return clients.back();
    }

private:
    void schedule(std::function<void()> task) {
        if (queue_tasks) {
            queued.push_back(std::move(task));
        } else {
            task();
        }
    }
};

}  // namespace corvanta::testing
