/*
 * Keeps a program to one running process per user. Before the toolkit starts, a process that
 * cannot take an exclusive flock on a per-user lock file sends its argv and working directory as
 * one JSON line over a local socket and exits. The lock holder opens that socket in setup and
 * passes each message to the second-instance callback. The lock and socket names both come from
 * the runtime directory, the app identifier and the user id, so other users and other programs
 * keep separate files.
 */
#include "framework/single_instance.h"

#include <QLocalServer>
#include <QCoreApplication>
#include <QLocalSocket>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <unistd.h>

namespace lanvora::framework {
namespace {

std::string runtime_dir() {
  const char* v = std::getenv("XDG_RUNTIME_DIR");
  // An unset or relative XDG_RUNTIME_DIR falls back to /tmp.
  if (v && v[0] == '/') return v;
  return "/tmp";
}

std::string instance_base(const std::string& identifier) {
  // For identifier "demo", uid 1000 and XDG_RUNTIME_DIR=/run/user/1000 this gives
  // /run/user/1000/demo-1000, to which ".lock" and ".sock" are appended.
  return runtime_dir() + "/" + identifier + "-" + std::to_string(getuid());
}

// Hands argv and cwd to the running instance; retries while it is still setting up its server.
void hand_over(const QString& socket_path, const std::vector<std::string>& argv) {
  nlohmann::json msg{{"argv", argv}, {"cwd", ""}};
  char cwd[4096];
  // If the working directory cannot be read, for example a path longer than 4096 bytes, cwd is
  // sent as "".
  if (getcwd(cwd, sizeof cwd)) msg["cwd"] = cwd;
  const QByteArray data =
      QByteArray::fromStdString(msg.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  // At most 100 tries of a 200 ms connect wait plus a 100 ms pause, about 30 s in all; if none
  // connects, the message is dropped and the caller still exits.
  for (int attempt = 0; attempt < 100; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(socket_path);
    if (socket.waitForConnected(200)) {
      socket.write(data);
      socket.waitForBytesWritten(2000);
      socket.disconnectFromServer();
      return;
    }
    usleep(100 * 1000);
  }
}

void serve_later_starts(QLocalServer* server, App& app, const SecondInstanceFn& on_second_instance) {
  QObject::connect(server, &QLocalServer::newConnection, server, [server, &app, on_second_instance] {
    // Takes every connection queued by this signal, not just one.
    while (QLocalSocket* socket = server->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, &app, on_second_instance] {
        // Waits for a whole line; readyRead fires again as more bytes arrive.
        if (!socket->canReadLine()) return;
        // Parsing does not throw; bad JSON is not an object, so the callback still runs, with an
        // empty argv and cwd.
        auto msg = nlohmann::json::parse(socket->readLine().toStdString(), nullptr, false);
        std::vector<std::string> argv;
        std::string cwd;
        if (msg.is_object()) {
          if (msg.contains("argv") && msg["argv"].is_array())
            for (auto& a : msg["argv"])
              if (a.is_string()) argv.push_back(a.get<std::string>());
          if (msg.contains("cwd") && msg["cwd"].is_string()) cwd = msg["cwd"].get<std::string>();
        }
        if (on_second_instance) on_second_instance(app, std::move(argv), std::move(cwd));
      });
    }
  });
}

}  // namespace

Plugin single_instance_plugin(SecondInstanceFn on_second_instance) {
  // The lock decides which process is the running instance; the socket only carries messages.
  // The check runs before the toolkit starts, so a later start needs no display to hand over.
  auto lock_error = std::make_shared<std::string>();
  Plugin plugin;
  plugin.name = "single-instance";
  plugin.before_start = [lock_error](const AppContext& ctx, const std::vector<std::string>& argv) {
    const std::string base = instance_base(ctx.config.identifier);
    // O_CLOEXEC keeps the lock's descriptor out of child processes.
    int fd = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      *lock_error = "cannot open the single-instance lock " + base + ".lock";
      return;
    }
    // LOCK_NB makes the call fail at once when another process holds the lock, and this process
    // becomes a later start.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      hand_over(QString::fromStdString(base + ".sock"), argv);
      std::fflush(stdout);
      // _Exit runs no destructors or exit handlers, so stdout is flushed first.
      std::_Exit(0);
    }
    // fd stays open (and locked) for the life of the process.
  };
  plugin.setup = [lock_error, on_second_instance](App& app) -> std::optional<std::string> {
    if (!lock_error->empty()) return *lock_error;
    const QString socket_path = QString::fromStdString(instance_base(app.env().identifier) + ".sock");
    // This process holds the lock, so any socket file already there is left from an earlier
    // instance and is removed before listening.
    QLocalServer::removeServer(socket_path);
    auto* server = new QLocalServer(QCoreApplication::instance());
    // Only the same user may connect.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socket_path)) return "cannot listen for later starts: " + server->errorString().toStdString();
    serve_later_starts(server, app, on_second_instance);
    return std::nullopt;
  };
  return plugin;
}

}  // namespace lanvora::framework
