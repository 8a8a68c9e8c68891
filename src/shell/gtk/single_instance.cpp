/*
 * Keeps one process per profile: the first process takes an exclusive flock on instance.lock in
 * the data folder and listens on instance.socket in the runtime folder. A later process fails to
 * take the lock, connects to that socket, and writes "present", followed by its
 * DESKTOP_STARTUP_ID, as one line. The listener reads that line and passes the id to the present
 * callback. The lock decides which process owns the socket, so the owner can delete any leftover
 * socket file before it binds.
 */
#include "shell/gtk/single_instance.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "shell/gtk/gobject.hpp"

namespace corvanta::shell::gtk {
namespace {

struct Listener {
    std::function<void(const std::string&)> present;
};

// One short line per request: "present" and the startup notification id, if any.
gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
    auto* listener = static_cast<Listener*>(data);
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    char buffer[512] = {};
    gsize got = 0;
    // read_all returns at EOF, which comes when the sender closes the connection after its one
    // line, or after 511 bytes; the last byte of the buffer is never filled.
    g_input_stream_read_all(in, buffer, sizeof buffer - 1, &got, nullptr, nullptr);
    std::string line(buffer, got);
    if (line.rfind("present", 0) == 0) {
        // "present abc\n" gives substr(8) = "abc\n" and then "abc" once the line ends are
        // stripped; "present\n" has size 8, so the id is empty.
        std::string startup_id = line.size() > 8 ? line.substr(8) : std::string();
        while (!startup_id.empty() && (startup_id.back() == '\n' || startup_id.back() == '\r')) startup_id.pop_back();
        listener->present(startup_id);
    }
    return TRUE;
}

bool ask_running_instance(const std::string& socket_path) {
    const auto client = GObjectPtr<GSocketClient>::adopt(g_socket_client_new());
    const auto address = GObjectPtr<GSocketAddress>::adopt(g_unix_socket_address_new(socket_path.c_str()));
    bool delivered = false;
    // The running instance may still be starting: give it a few moments to listen.
    for (int attempt = 0; attempt < 50 && !delivered; ++attempt) {
        const auto connection = GObjectPtr<GSocketConnection>::adopt(
            g_socket_client_connect(client.get(), G_SOCKET_CONNECTABLE(address.get()), nullptr, nullptr));
        if (connection) {
            const char* id = std::getenv("DESKTOP_STARTUP_ID");
            std::string line = std::string("present ") + (id ? id : "") + "\n";
            GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection.get()));
            // Success means the whole line was written, not that the owner has presented its
            // window.
            delivered = g_output_stream_write_all(out, line.data(), line.size(), nullptr, nullptr, nullptr);
            g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
        } else {
            g_usleep(100 * 1000);
        }
    }
    return delivered;
}

std::string socket_path_in(const std::string& runtime_dir) { return runtime_dir + "/instance.socket"; }

}  // namespace

bool hand_over_to_running_instance(const std::string& runtime_dir) {
    return ask_running_instance(socket_path_in(runtime_dir));
}

bool claim_single_instance(const std::string& data_dir, const std::string& runtime_dir,
                           std::function<void(const std::string&)> present) {
    g_mkdir_with_parents(data_dir.c_str(), 0700);
    g_mkdir_with_parents(runtime_dir.c_str(), 0700);
    const std::string lock_path = data_dir + "/instance.lock";
    const std::string socket_path = socket_path_in(runtime_dir);
    // Held for the life of the process: two processes never share the profile.
    int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The lock is non-blocking, so a second start does not wait: it returns false at once and
    // hands over through the socket.
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return false;
    }
    // Holding the lock, any socket file left behind is stale.
    ::unlink(socket_path.c_str());
    // Listens for the life of the process: the service is never released.
    GSocketService* service = g_socket_service_new();
    const auto address = GObjectPtr<GSocketAddress>::adopt(g_unix_socket_address_new(socket_path.c_str()));
    // When binding fails, no service is started, yet the function still returns true, and later
    // hand-overs then find no listener.
    if (g_socket_listener_add_address(G_SOCKET_LISTENER(service), address.get(), G_SOCKET_TYPE_STREAM,
                                      G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, nullptr)) {
        connect_owned(service, "incoming", G_CALLBACK(on_incoming), std::make_unique<Listener>(Listener{std::move(present)}));
        g_socket_service_start(service);
    }
    return true;
}

}  // namespace corvanta::shell::gtk
