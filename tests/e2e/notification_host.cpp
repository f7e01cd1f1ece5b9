// A desktop whose panel shows tray icons over D-Bus and whose notification server reads message
// bodies as markup, on the session bus of DBUS_SESSION_BUS_ADDRESS. Every message body it is
// asked to show is appended, as one line, to the file named by its argument. Prints "ready" once
// both services are on the bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

class Watcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

 public:
  bool hostRegistered() const { return true; }
  int protocolVersion() const { return 0; }
  QStringList items() const { return items_; }

 public Q_SLOTS:
  void RegisterStatusNotifierItem(const QString& service) { items_ << service; }
  void RegisterStatusNotifierHost(const QString&) {}

 private:
  QStringList items_;
};

class Notifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  explicit Notifications(QString record) : record_(std::move(record)) {}

 public Q_SLOTS:
  QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("body-markup")}; }
  uint Notify(const QString&, uint, const QString&, const QString&, const QString& body, const QStringList&,
              const QVariantMap&, int) {
    QFile f(record_);
    if (f.open(QIODevice::Append)) f.write(body.toUtf8() + '\n');
    return ++last_;
  }
  void CloseNotification(uint) {}
  QString GetServerInformation(QString& vendor, QString& version, QString& spec) {
    vendor = QStringLiteral("stand-in");
    version = QStringLiteral("1");
    spec = QStringLiteral("1.2");
    return QStringLiteral("notification-host-stand-in");
  }

 private:
  QString record_;
  uint last_ = 0;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) return 2;
  QDBusConnection bus = QDBusConnection::sessionBus();
  Watcher watcher;
  Notifications notifications(QString::fromLocal8Bit(argv[1]));
  const auto everything = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties;
  if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher, everything) ||
      !bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications, everything) ||
      !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")) ||
      !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
    std::fprintf(stderr, "could not take the desktop's names: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

#include "notification_host.moc"
