#pragma once
#include <QString>

namespace lanvora::framework {

// Notes which way this session's tray messages go. Qt decides it once, when the first tray icon
// is made: over D-Bus to the desktop's notification server when a StatusNotifier host is
// registered, else in a balloon of its own. Call it just before the first icon is made.
void note_tray_message_route();

// The body to hand QSystemTrayIcon::showMessage so that `text` shows as written. Qt's balloon
// shows plain text, but a notification server that takes body markup reads the body as markup,
// where text from a core, a peer or a service must not become tags, links or images.
QString tray_message_body(const QString& text);

}  // namespace lanvora::framework
