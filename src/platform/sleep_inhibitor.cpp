#include "platform/sleep_inhibitor.h"

#include <cstdint>
#include <cstdlib>
#include <dbus/dbus.h>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lanvora::platform {
namespace {

constexpr const char* kApplication = "LanvoraGame";
constexpr const char* kReason = "prevent sleep is on";
// The commands run on the event-loop thread: a bus that does not answer must not hold it long.
constexpr int kCallTimeoutMs = 5000;

struct Inhibitors {
  std::mutex mutex;
  DBusConnection* session = nullptr;  // kept open while the screen saver inhibition is held
  std::optional<std::uint32_t> cookie;
  int idle_fd = -1;                   // logind's lock lasts as long as this descriptor is open
} g;

void close_connection(DBusConnection*& connection) {
  if (!connection) return;
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
  connection = nullptr;
}

// A private connection to the bus at `address`, registered on it; nothing when it cannot be had.
DBusConnection* open_bus(const std::string& address) {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
  if (!connection) {
    dbus_error_free(&error);
    return nullptr;
  }
  dbus_connection_set_exit_on_disconnect(connection, FALSE);
  if (!dbus_bus_register(connection, &error)) {
    dbus_error_free(&error);
    close_connection(connection);
  }
  return connection;
}

// The session bus from DBUS_SESSION_BUS_ADDRESS, else the user's bus socket. Never autolaunches
// a bus: one started just for this would have no screen saver on it.
DBusConnection* open_session_bus() {
  std::string address;
  if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS"); env && *env) {
    address = env;
  } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::string path = std::string(runtime) + "/bus";
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return nullptr;
    char* escaped = dbus_address_escape_value(path.c_str());
    if (!escaped) return nullptr;
    address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
  } else {
    return nullptr;
  }
  return open_bus(address);
}

// The address is read at each call (libdbus's own bus lookup keeps the first one it read).
DBusConnection* open_system_bus() {
  const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  return open_bus(env && *env ? env : "unix:path=/var/run/dbus/system_bus_socket");
}

// Sends the call and answers its reply, or nothing when the bus or the service refuses it.
// Takes over `call`.
DBusMessage* call_method(DBusConnection* connection, DBusMessage* call) {
  if (!call) return nullptr;
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, kCallTimeoutMs, &error);
  dbus_message_unref(call);
  dbus_error_free(&error);
  return reply;
}

DBusMessage* screen_saver_call(const char* method) {
  return dbus_message_new_method_call("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                      "org.freedesktop.ScreenSaver", method);
}

void take_screen_saver_inhibition() {
  if (!g.session) g.session = open_session_bus();
  if (!g.session) return;
  DBusMessage* call = screen_saver_call("Inhibit");
  if (!call) return;
  const char* application = kApplication;
  const char* reason = kReason;
  dbus_message_append_args(call, DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID);
  DBusMessage* reply = call_method(g.session, call);
  if (!reply) return;
  DBusError error;
  dbus_error_init(&error);
  dbus_uint32_t cookie = 0;
  if (dbus_message_get_args(reply, &error, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID)) g.cookie = cookie;
  dbus_error_free(&error);
  dbus_message_unref(reply);
}

// False when the service answered the release with an error.
bool release_screen_saver_inhibition() {
  if (!g.cookie) return true;
  dbus_uint32_t cookie = *g.cookie;
  g.cookie.reset();
  // A lost connection has ended the inhibition on the service's side already.
  if (!g.session || !dbus_connection_get_is_connected(g.session)) return true;
  DBusMessage* call = screen_saver_call("UnInhibit");
  if (!call) return false;
  dbus_message_append_args(call, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
  DBusMessage* reply = call_method(g.session, call);
  if (!reply) return false;
  dbus_message_unref(reply);
  return true;
}

void take_idle_inhibitor() {
  DBusConnection* system = open_system_bus();
  if (!system) return;
  DBusMessage* call = dbus_message_new_method_call("org.freedesktop.login1", "/org/freedesktop/login1",
                                                   "org.freedesktop.login1.Manager", "Inhibit");
  if (call) {
    const char* what = "idle";
    const char* who = kApplication;
    const char* why = kReason;
    const char* mode = "block";
    dbus_message_append_args(call, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who, DBUS_TYPE_STRING, &why,
                             DBUS_TYPE_STRING, &mode, DBUS_TYPE_INVALID);
  }
  if (DBusMessage* reply = call_method(system, call)) {
    DBusError error;
    dbus_error_init(&error);
    int fd = -1;
    // libdbus hands over a close-on-exec copy: children never keep the lock past its release.
    if (dbus_message_get_args(reply, &error, DBUS_TYPE_UNIX_FD, &fd, DBUS_TYPE_INVALID) && fd >= 0) g.idle_fd = fd;
    dbus_error_free(&error);
    dbus_message_unref(reply);
  }
  // The lock is the descriptor; the connection is not needed any longer.
  close_connection(system);
}

}  // namespace

bool hold_sleep_inhibitors() {
  std::lock_guard lock(g.mutex);
  if (g.session && !dbus_connection_get_is_connected(g.session)) {
    // The bus went away, and the inhibition with it.
    g.cookie.reset();
    close_connection(g.session);
  }
  if (!g.cookie) take_screen_saver_inhibition();
  if (!g.cookie) close_connection(g.session);
  if (g.idle_fd < 0) take_idle_inhibitor();
  return g.cookie.has_value() || g.idle_fd >= 0;
}

bool release_sleep_inhibitors() {
  std::lock_guard lock(g.mutex);
  bool released = release_screen_saver_inhibition();
  close_connection(g.session);
  if (g.idle_fd >= 0) {
    close(g.idle_fd);
    g.idle_fd = -1;
  }
  return released;
}

}  // namespace lanvora::platform
