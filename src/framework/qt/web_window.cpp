/*
 * Builds a top-level window around a single web view of the embedded interface. The constructor
 * turns a WindowConfig into window flags, a size and a position, then sets up a page that only
 * loads the program's own addresses. It gives the page its window label before any page script
 * runs, and exposes the IPC bridge to it over a web channel as "ipc". Files dropped on the view
 * leave as the files_dropped signal. A page background colour can be kept in a file:
 * keep_background_in applies it at start, and remember_background writes it back. Closing asks the
 * optional close guard first, then emits closing.
 */
#include "framework/qt/web_window.h"

#include <QCloseEvent>
#include <QColor>
#include <QFile>
#include <QSaveFile>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <nlohmann/json.hpp>

#include "framework/application.h"
#include "framework/qt/ipc_bridge.h"

namespace lanvora::framework {
namespace {

// Keeps every page on the program's own origin: other addresses never load in the web view.
class AppPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  // Returning false cancels the navigation, so links, redirects and script navigations to any
  // other scheme stay on the current page.
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    return url.scheme() == kAppScheme || url.scheme() == "devtools" || url.toString() == "about:blank";
  }
  // Returning no page means window.open and target=_blank links open nothing.
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

// Files dropped on the view reach the page as the window's drop event with their absolute
// paths, instead of navigating the page to the file.
class DropAwareView : public QWebEngineView {
 public:
  using QWebEngineView::QWebEngineView;
  // Set by WebWindow to emit files_dropped; while unset, dropped local files are still accepted,
  // so the page does not navigate, but they are reported nowhere.
  std::function<void(QStringList, QPoint)> on_files;

 protected:
  // A drag with no local file goes to the base view. Enter and move must both accept a file drag,
  // or the drop never arrives.
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (local_files(e->mimeData()).isEmpty()) return QWebEngineView::dragEnterEvent(e);
    e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (local_files(e->mimeData()).isEmpty()) return QWebEngineView::dragMoveEvent(e);
    e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    QStringList files = local_files(e->mimeData());
    if (files.isEmpty()) return QWebEngineView::dropEvent(e);
    e->acceptProposedAction();
    if (on_files) on_files(files, e->position().toPoint());
  }

 private:
  // Keeps only file URLs, so a drag carrying a web link and a file reports just the file's path.
  static QStringList local_files(const QMimeData* mime) {
    QStringList out;
    if (!mime || !mime->hasUrls()) return out;
    for (const QUrl& u : mime->urls())
      if (u.isLocalFile()) out << u.toLocalFile();
    return out;
  }
};

// The page's opaque background as #rrggbb (the body's, else the root's), or "" when both are
// transparent.
constexpr const char* kPageBackground = R"((() => {
  for (const e of [document.body, document.documentElement]) {
    if (!e) continue
    const m = /^rgba?\((\d+), (\d+), (\d+)(?:, ([\d.]+))?\)$/.exec(getComputedStyle(e).backgroundColor)
    if (m && (m[4] === undefined || Number(m[4]) === 1))
      return '#' + m.slice(1, 4).map((v) => Number(v).toString(16).padStart(2, '0')).join('')
  }
  return ''
})())";

// Logical pixels as the toolkit takes them; sizes restored from a state file may be anything.
int pixels(double v, int fallback = 0) {
  // NaN or infinity gives the fallback. Finite values are clamped to ±1e6 so the cast cannot
  // overflow; 1e9 becomes 1000000 and 812.7 truncates to 812.
  if (!std::isfinite(v)) return fallback;
  return static_cast<int>(std::clamp(v, -1e6, 1e6));
}

}  // namespace

QString app_url(const std::string& url) {
  std::string u = url;
  while (!u.empty() && u.front() == '/') u.erase(u.begin());
  return QString::fromStdString(std::string(kAppOrigin) + "/" + u);
}

WebWindow::WebWindow(const WindowConfig& config, QWebEngineProfile* profile, IpcBridge* bridge, QWidget* parent)
    : QWidget(parent, Qt::Window), label_(config.label), parent_label_(config.parent), bridge_(bridge) {
  // An accepted close deletes the window, with its view, page, channel and the bridge reparented
  // below.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromStdString(config.title));

  Qt::WindowFlags flags = Qt::Window;
  if (config.decorations) {
    flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (config.minimizable) flags |= Qt::WindowMinimizeButtonHint;
    // A fixed-size window gets no maximize button even when maximizable is set.
    if (config.maximizable && config.resizable) flags |= Qt::WindowMaximizeButtonHint;
    if (config.closable) flags |= Qt::WindowCloseButtonHint;
  } else {
    flags |= Qt::FramelessWindowHint;
  }
  // With CustomizeWindowHint, only the title-bar hints chosen above apply, not the window
  // manager's defaults.
  flags |= Qt::CustomizeWindowHint;
  if (config.always_on_top) flags |= Qt::WindowStaysOnTopHint;
  if (config.always_on_bottom) flags |= Qt::WindowStaysOnBottomHint;
  // Qt::Tool keeps the window off the taskbar.
  if (config.skip_taskbar) flags |= Qt::Tool;
  setWindowFlags(flags);
  if (config.transparent) setAttribute(Qt::WA_TranslucentBackground);

  const int w = pixels(config.width, 800), h = pixels(config.height, 600);
  resize(w, h);
  if (config.min_width || config.min_height)
    setMinimumSize(pixels(config.min_width.value_or(0)), pixels(config.min_height.value_or(0)));
  if (config.max_width || config.max_height)
    setMaximumSize(config.max_width ? pixels(*config.max_width) : QWIDGETSIZE_MAX,
                   config.max_height ? pixels(*config.max_height) : QWIDGETSIZE_MAX);
  // Replaces any minimum and maximum set above with the initial size.
  if (!config.resizable) setFixedSize(w, h);
  // Both coordinates are needed. Otherwise the window is centred on the primary screen's free
  // area: for 0,0 1920×1040, center() is (959,519), so an 800×600 window moves to (559,219).
  if (config.x && config.y) {
    move(pixels(*config.x), pixels(*config.y));
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    move(area.center() - QPoint(w / 2, h / 2));
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new DropAwareView(this);
  view->on_files = [this](QStringList files, QPoint at) { Q_EMIT files_dropped(files, at); };
  view_ = view;
  // With dragDropEnabled false the view refuses every drop, including files.
  view_->setAcceptDrops(config.drag_drop);
  // The page uses the shared profile and is owned by the view.
  auto* page = new AppPage(profile, view_);
  page->settings()->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  if (config.transparent) page->setBackgroundColor(Qt::transparent);
  {
    // The page's own window label, known before its scripts run (window.__ipcWindow.label).
    // The toolkit may run a page's creation scripts twice in one document (a window opened again
    // under a label it had before): the label is defined by the first run only.
    QWebEngineScript meta;
    meta.setName(QStringLiteral("ipc-window"));
    // The label is written as a JSON string literal, so quotes in it stay inside the string. The
    // property is non-writable and frozen, and the origin check keeps it from other origins.
    meta.setSourceCode(QString::fromStdString(
        "if (window.location.origin === '" + std::string(kAppOrigin) +
        "' && !Object.prototype.hasOwnProperty.call(window, '__ipcWindow')) Object.defineProperty(window, "
        "'__ipcWindow', { value: Object.freeze({ label: " +
        nlohmann::json(config.label).dump() + " }) });"));
    // Document creation runs before any script of the page, so the label is there from the first
    // line of page code.
    meta.setInjectionPoint(QWebEngineScript::DocumentCreation);
    meta.setWorldId(QWebEngineScript::MainWorld);
    meta.setRunsOnSubFrames(false);
    page->scripts().insert(meta);
  }
  channel_ = new QWebChannel(page);
  // Reparented so the bridge is deleted with this window.
  bridge_->setParent(this);
  channel_->registerObject(QStringLiteral("ipc"), bridge_);
  page->setWebChannel(channel_);
  view_->setPage(page);
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  layout->addWidget(view_);
  // Single-shot: loaded_ turns true at the first loadFinished, whether that load succeeded or
  // failed, and stays true afterwards.
  connect(page, &QWebEnginePage::loadFinished, this, [this] { loaded_ = true; }, Qt::SingleShotConnection);
  view_->setUrl(QUrl(app_url(config.url)));
}

void WebWindow::keep_background_in(std::string path) {
  // The path is kept even when the file cannot be opened, so remember_background can create it
  // later.
  background_file_ = std::move(path);
  QFile file(QString::fromStdString(background_file_));
  if (!file.open(QIODevice::ReadOnly)) return;
  // At most 16 bytes are read and trimmed, so "#202020\n" gives #202020. An unparsable colour
  // leaves the page's default background.
  const QColor c(QString::fromLatin1(file.read(16)).trimmed());
  if (c.isValid()) view_->page()->setBackgroundColor(c);
}

void WebWindow::remember_background() {
  if (background_file_.empty()) return;
  // The script answers asynchronously; the guard turns null if the window is deleted first.
  QPointer<WebWindow> guard(this);
  view_->page()->runJavaScript(QString::fromUtf8(kPageBackground), [guard](const QVariant& colour) {
    if (!guard) return;
    const QColor c(colour.toString());
    // An empty answer (transparent page) is an invalid colour. An unchanged colour skips the
    // write, so the file is not rewritten each time.
    if (!c.isValid() || c == guard->view()->page()->backgroundColor()) return;
    guard->view()->page()->setBackgroundColor(c);
    QSaveFile file(QString::fromStdString(guard->background_file_));
    // QSaveFile replaces the file only on commit. A failed open or empty write leaves the previous
    // colour in place.
    if (file.open(QIODevice::WriteOnly) && file.write(c.name().toLatin1() + "\n") > 0) file.commit();
  });
}

void WebWindow::closeEvent(QCloseEvent* event) {
  // A guard answering false cancels the close, and closing is not emitted.
  if (close_guard_ && !close_guard_()) {
    event->ignore();
    return;
  }
  Q_EMIT closing(label_);
  event->accept();
}

}  // namespace lanvora::framework
