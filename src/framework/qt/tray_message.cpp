#include "framework/qt/tray_message.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QStringList>
#include <optional>

namespace lanvora::framework {
namespace {

constexpr int kBusTimeoutMs = 1000;  // a hung desktop service must not hold the event loop long

std::optional<bool> over_dbus;

// What Qt's own platform theme asks before it puts tray icons on D-Bus.
bool status_notifier_host_registered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
  if (!names || !names->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"))) return false;
  QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                         QStringLiteral("org.kde.StatusNotifierWatcher"), bus);
  watcher.setTimeout(kBusTimeoutMs);
  return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
}

bool notification_server_takes_markup() {
  QDBusInterface server(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                        QStringLiteral("org.freedesktop.Notifications"), QDBusConnection::sessionBus());
  server.setTimeout(kBusTimeoutMs);
  const QDBusReply<QStringList> caps = server.call(QStringLiteral("GetCapabilities"));
  return caps.isValid() && caps.value().contains(QStringLiteral("body-markup"));
}

}  // namespace

void note_tray_message_route() {
  if (!over_dbus) over_dbus = status_notifier_host_registered();
}

QString tray_message_body(const QString& text) {
  note_tray_message_route();
  // Asked at each message: the notification server may have been replaced since the last one.
  return *over_dbus && notification_server_takes_markup() ? text.toHtmlEscaped() : text;
}

}  // namespace lanvora::framework
