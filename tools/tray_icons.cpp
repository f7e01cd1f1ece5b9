// Draws the program's two tray images and writes them as ICO files into a folder:
//   icon.ico           idle: a grey outline ring with three members on it around a hub
//   icon-inactive.ico  connected: the same figure in white on a filled green disc
// The tray swaps between them as the connection comes and goes, so they must differ at a glance
// even at 16 pixels.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kSize = 64;

QImage draw(bool connected) {
  QImage image(kSize, kSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(kSize / 2.0, kSize / 2.0);
  const QColor ink = connected ? QColor(Qt::white) : QColor(0x80, 0x86, 0x90);
  if (connected) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0xa8, 0x5a));
    p.drawEllipse(centre, kSize / 2.0 - 1, kSize / 2.0 - 1);
  }
  const double ring = connected ? 19 : 22;
  p.setPen(QPen(ink, connected ? 4 : 5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(centre, ring, ring);
  // The hub in the middle, and three members on the ring, a third of a turn apart.
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawEllipse(centre, connected ? 6 : 5, connected ? 6 : 5);
  for (int i = 0; i < 3; ++i) {
    const double a = -M_PI / 2 + i * 2 * M_PI / 3;
    const QPointF at(centre.x() + ring * std::cos(a), centre.y() + ring * std::sin(a));
    if (connected) {
      p.setBrush(QColor(0x1f, 0xa8, 0x5a));
      p.drawEllipse(at, 9, 9);
      p.setBrush(ink);
    }
    p.drawEllipse(at, 7, 7);
  }
  p.end();
  return image;
}

bool write(const QString& path, const QImage& image) {
  QImageWriter writer(path, "ico");
  if (writer.write(image)) return true;
  std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // for the image-format plug-ins
  if (argc != 2) {
    std::fprintf(stderr, "usage: tray_icons <output folder>\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(dir)) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  const bool ok = write(dir + "/icon.ico", draw(false)) && write(dir + "/icon-inactive.ico", draw(true));
  return ok ? 0 : 1;
}
