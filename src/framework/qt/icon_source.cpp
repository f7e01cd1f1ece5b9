/*
 * Turns an interface icon source into a QIcon, or into the error text when it fails. The source is
 * either an absolute file path or an array of byte values. Both forms go through one QImageReader
 * loop that collects every frame, so a multi-size ICO keeps all its sizes.
 */
#include "framework/qt/icon_source.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>

namespace lanvora::framework {
namespace {

// Reads every image of the source: an ICO holds one per size, and the tray picks the best fit.
QIcon read_all(QImageReader& reader) {
  QIcon icon;
  // Ends at the first null image or when the reader cannot move on, so a single-image PNG yields
  // one pixmap.
  for (;;) {
    QImage image = reader.read();
    if (image.isNull()) break;
    icon.addPixmap(QPixmap::fromImage(image));
    if (!reader.jumpToNextImage()) break;
  }
  return icon;
}

}  // namespace

std::variant<QIcon, std::string> icon_from(const nlohmann::json& source) {
  if (source.is_string()) {
    const std::string path = source.get<std::string>();
    // Testing empty first keeps front() off an empty string, and any relative path such as
    // "icons/a.png" is refused.
    if (path.empty() || path.front() != '/') return "the icon path is not absolute: " + path;
    QImageReader reader(QString::fromStdString(path));
    QIcon icon = read_all(reader);
    if (icon.isNull()) return "the icon could not be read: " + path + ": " + reader.errorString().toStdString();
    return icon;
  }
  if (source.is_array()) {
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(source.size()));
    for (const auto& b : source) {
      // Every element must be an unsigned JSON integer up to 255; one negative, fractional or
      // larger value fails the whole array, e.g. [137, 300] fails at 300.
      if (!b.is_number_unsigned() || b.get<unsigned>() > 255) return std::string("the icon bytes are not bytes");
      bytes.append(static_cast<char>(b.get<unsigned>()));
    }
    // The buffer reads `bytes` in place, and both live to the end of this block, past the last
    // read.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QIcon icon = read_all(reader);
    if (icon.isNull()) return "the icon could not be decoded: " + reader.errorString().toStdString();
    return icon;
  }
  return std::string("the icon must be a file path or its bytes");
}

}  // namespace lanvora::framework
