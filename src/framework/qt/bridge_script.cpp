/*
 * Builds the script injected into pages: the web channel client read from Qt's resources, a
 * newline, then the built-in bootstrap with every %ORIGIN% replaced by kAppOrigin.
 */
#include "framework/qt/bridge_script.h"

#include <QFile>

#include <cstddef>

#include "framework/application.h"

// bridge.js, built in.
extern const unsigned char lanvora_bridge_js[];
extern const std::size_t lanvora_bridge_js_size;

namespace lanvora::framework {

std::string bridge_script() {
  QFile channel(":/qtwebchannel/qwebchannel.js");
  std::string script;
  // If the resource cannot be opened, the result holds only the bootstrap.
  if (channel.open(QIODevice::ReadOnly)) script = channel.readAll().toStdString();
  std::string boot(reinterpret_cast<const char*>(lanvora_bridge_js), lanvora_bridge_js_size);
  const std::string marker = "%ORIGIN%";
  for (auto at = boot.find(marker); at != std::string::npos; at = boot.find(marker, at))
    boot.replace(at, marker.size(), kAppOrigin);
  return script + "\n" + boot;
}

}  // namespace lanvora::framework
