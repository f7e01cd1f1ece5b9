// Saves the whole X screen as a PNG in the end-to-end tests, for what the pages' own screenshots
// cannot show (the tray's notification). Usage: screen-grab-stand-in FILE.png
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screen-grab-stand-in FILE.png\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "screen grab: cannot save %s\n", argv[1]);
    return 1;
  }
  return 0;
}
