// Tray, menu, dialog and clipboard operations on an offscreen Qt application: what a page builds
// and which page hears the clicks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QImageWriter>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "framework/acl/acl.h"
#include "framework/qt/app_impl.h"
#include "framework/qt/operations.h"
#include "framework/qt/page_events.h"
#include "qt_test_support.h"

namespace lanvora::framework {
namespace {

using testing::Answer;

// One page event as the observer installed in SetUp saw it: the window label, the event name and
// its payload.
struct Sent {
  std::string label, event;
  nlohmann::json payload;
};

// Each test gets a fresh AppImpl with the tray, menu, dialog and clipboard operations registered,
// plus a record of every page event sent while it runs; the QApplication is shared by the whole
// suite.
class QtOps : public ::testing::Test {
 protected:
  // Runs once before any test of the suite, so the application exists before SetUp builds the
  // first AppImpl.
  static void SetUpTestSuite() {
    testing::start_qt_application();
  }

  void SetUp() override {
    app_ = std::make_unique<AppImpl>(AppContext{}, nullptr, 0, nullptr);
    // Registration comes before any call, since start looks operations up in this registry and
    // answers "not registered" otherwise.
    register_qt_operations(*app_);
    register_dialog_operations(*app_);
    register_clipboard_operations(*app_);
    register_dialog_operations(*app_);  // registered by their plug-ins in the program
    register_clipboard_operations(*app_);
    // Appends every event sent to a page to sent_, so a test can check which window a click went
    // to and with what payload.
    set_page_event_observer([this](const std::string& l, const std::string& e, const nlohmann::json& p) {
      sent_.push_back({l, e, p});
    });
  }
  void TearDown() override {
    // The observer captures this fixture, so it is removed before the app and the fixture go away.
    set_page_event_observer(nullptr);
    app_.reset();
  }

  // Calls an operation as the window `label`; dialogs answer later, so the answer is looked at
  // once the caller has closed them.
  std::shared_ptr<std::optional<Answer>> start(const std::string& op, nlohmann::json args,
                                               const std::string& label = "main") {
    // Shared with the responder, so an answer given after start returns, as a dialog's is, still
    // lands where the test can look at it.
    auto out = std::make_shared<std::optional<Answer>>();
    const PluginOperation* body = app_->registry().find(op);
    // An unknown name answers a refusal that names it, instead of calling through a null
    // operation.
    if (!body) {
      *out = Answer{false, "not registered: " + op};
      return out;
    }
    // The label is passed as the calling window, the page that events raised by this call may go
    // to.
    PluginCall c{op, label, std::move(args), Responder([out](bool ok, const nlohmann::json& v) { *out = Answer{ok, v}; })};
    (*body)(c);
    return out;
  }
  Answer call(const std::string& op, nlohmann::json args, const std::string& label = "main") {
    auto a = start(op, std::move(args), label);
    // Meant for operations that answer before returning; one still pending reads as a failed "no
    // answer".
    return a->value_or(Answer{false, "no answer"});
  }

  // The native icon "main" as the setup hook leaves it: menu off on a left click.
  QSystemTrayIcon* native_main_tray() {
    // Parented to the app, so the icon is deleted with it at TearDown.
    auto* icon = new QSystemTrayIcon(app_.get());
    app_->trays()["main"] = AppImpl::Tray{icon, false, "", nullptr};
    return icon;
  }

  std::uint32_t tray_menu(const std::string& label = "main") {
    // Eight entries, two of them separators, made with `label` as the calling window; the answer
    // is the new menu's rid.
    Answer a = call("menu:new",
                    {{"id", "main"},
                     {"items",
                      {{{"id", "show"}, {"text", "显示 / 隐藏"}},
                       {{"id", "exchangeConnection"}, {"text", "联机 / 断开"}},
                       {{"id", "reconnect"}, {"text", "重新联机"}},
                       {{"id", "theme"}, {"text", "主题切换"}},
                       {{"item", "Separator"}},
                       {{"id", "publicPeers"}, {"text", "公共节点"}},
                       {{"item", "Separator"}},
                       {{"id", "quit"}, {"text", "退出"}}}}},
                    label);
    EXPECT_TRUE(a.ok) << a.value.dump();
    return a.value.get<std::uint32_t>();
  }

  QAction* action(std::uint32_t rid, const std::string& text) {
    for (QAction* a : app_->menus()[rid]->actions())
      if (a->text() == QString::fromStdString(text)) return a;
    return nullptr;
  }

  std::unique_ptr<AppImpl> app_;
  std::vector<Sent> sent_;
  QTemporaryDir dir_;
};

TEST_F(QtOps, TrayMenuHoldsTheItemsInOrderWithSeparators) {
  const auto rid = tray_menu();
  Answer items = call("menu:items", {{"rid", rid}});
  ASSERT_TRUE(items.ok);
  std::vector<std::string> kinds, texts;
  // Separators carry no text, so "-" stands in for them in texts.
  for (auto& i : items.value) {
    kinds.push_back(i["kind"]);
    texts.push_back(i.value("text", "-"));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"Normal", "Normal", "Normal", "Normal", "Separator", "Normal",
                                             "Separator", "Normal"}));
  EXPECT_EQ(texts, (std::vector<std::string>{"显示 / 隐藏", "联机 / 断开", "重新联机", "主题切换", "-", "公共节点", "-",
                                             "退出"}));
  // Index 7 is the last entry, so ids keep their positions past both separators.
  EXPECT_EQ(items.value[7]["id"], "quit");
  EXPECT_EQ(items.value[0]["enabled"], true);
}

TEST_F(QtOps, MenuEditsAddressItemsById) {
  const auto rid = tray_menu();
  EXPECT_TRUE(call("menu:set_text", {{"rid", rid}, {"id", "theme"}, {"text", "Dark & light"}}).ok);
  EXPECT_EQ(call("menu:text", {{"rid", rid}, {"id", "theme"}}).value, "Dark & light");  // "&" is no mnemonic
  EXPECT_TRUE(call("menu:set_enabled", {{"rid", rid}, {"id", "reconnect"}, {"enabled", false}}).ok);
  EXPECT_EQ(call("menu:is_enabled", {{"rid", rid}, {"id", "reconnect"}}).value, false);
  // A new entry given "checked" becomes a Check item; at position 1 it sits right after "show".
  EXPECT_TRUE(call("menu:insert", {{"rid", rid}, {"position", 1}, {"items", {{{"id", "x"}, {"text", "X"}, {"checked", true}}}}}).ok);
  EXPECT_EQ(call("menu:get", {{"rid", rid}, {"id", "x"}}).value,
            (nlohmann::json{{"id", "x"}, {"kind", "Check"}, {"text", "X"}, {"enabled", true}, {"checked", true}}));
  EXPECT_EQ(call("menu:items", {{"rid", rid}}).value[1]["id"], "x");
  // Count trace: eight entries, plus one inserted, minus "x", minus the entry at position 0,
  // leaves seven; remove_at answers the entry it removed.
  EXPECT_TRUE(call("menu:remove", {{"rid", rid}, {"item", "x"}}).ok);
  EXPECT_EQ(call("menu:remove_at", {{"rid", rid}, {"position", 0}}).value["id"], "show");
  EXPECT_EQ(call("menu:items", {{"rid", rid}}).value.size(), 7u);
}

TEST_F(QtOps, MenuRefusals) {
  const auto rid = tray_menu();
  // Each case must fail with exactly this text.
  struct Case {
    const char* op;
    nlohmann::json args;
    const char* text;
  } cases[] = {
      {"menu:new", {{"items", {{{"id", "a"}}}}}, "a menu item needs a text"},
      {"menu:new", {{"items", {{{"item", "Quit"}}}}}, "unsupported predefined menu item: Quit"},
      {"menu:items", {{"rid", 9999}}, "menu not found"},
      {"menu:set_text", {{"rid", rid}, {"id", "nope"}, {"text", "x"}}, "menu item not found: nope"},
      {"menu:set_checked", {{"rid", rid}, {"id", "quit"}, {"checked", true}}, "the item is not a check item"},
  };
  for (auto& c : cases) {
    Answer a = call(c.op, c.args);
    EXPECT_FALSE(a.ok) << c.op;
    EXPECT_EQ(a.value, c.text) << c.op;
  }
}

TEST_F(QtOps, MenuClicksReachThePageThatSetTheMenu) {
  QSystemTrayIcon* icon = native_main_tray();
  const auto rid = tray_menu("storage-listener");  // made in one window...
  // The tray answer is a handle (rid) that later tray calls take.
  Answer tray = call("tray:get_by_id", {{"id", "main"}}, "main");
  ASSERT_TRUE(tray.ok);
  ASSERT_TRUE(call("tray:set_menu", {{"rid", tray.value}, {"menu", rid}}, "main").ok);  // ...set by another
  EXPECT_EQ(icon->contextMenu(), app_->menus()[rid].data());
  // The window that set the menu on the tray becomes its owner, not the one that built it.
  EXPECT_EQ(app_->trays()["main"].menu_owner, "main");

  // Clicking an item sends kMenuEvent to the owner with the item's id as payload, so exactly one
  // event reaches "main".
  action(rid, "退出")->trigger();
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].label, "main");
  EXPECT_EQ(sent_[0].event, kMenuEvent);
  EXPECT_EQ(sent_[0].payload, "quit");

  // Popped up from a window, the menu answers that window.
  ASSERT_TRUE(call("menu:popup", {{"rid", rid}}, "tool").ok);
  action(rid, "公共节点")->trigger();
  EXPECT_EQ(sent_.back().label, "tool");
  EXPECT_EQ(sent_.back().payload, "publicPeers");
}

TEST_F(QtOps, TrayClicksGoToTheTakingPageAndTheLeftButtonOpensTheMenuOnlyWhenAsked) {
  QSystemTrayIcon* icon = native_main_tray();
  // An unknown id is not an error; the answer is null.
  EXPECT_EQ(call("tray:get_by_id", {{"id", "nope"}}).value, nullptr);
  Answer first = call("tray:get_by_id", {{"id", "main"}});
  EXPECT_EQ(call("tray:get_by_id", {{"id", "main"}}).value, first.value);  // one handle per icon
  const auto menu = tray_menu();
  ASSERT_TRUE(call("tray:set_menu", {{"id", "main"}, {"menu", menu}}).ok);

  // Trigger stands for a left click and is reported as a Click with button Left and state Up.
  Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].event, kTrayEvent);
  EXPECT_EQ(sent_[0].payload["type"], "Click");
  EXPECT_EQ(sent_[0].payload["button"], "Left");
  EXPECT_EQ(sent_[0].payload["buttonState"], "Up");
  EXPECT_EQ(sent_[0].payload["id"], "main");
  // The menu stays closed because the icon was set up with left-click menus off.
  EXPECT_FALSE(icon->contextMenu()->isVisible());

  // Context stands for the right button and is reported as Down.
  Q_EMIT icon->activated(QSystemTrayIcon::Context);
  EXPECT_EQ(sent_.back().payload["button"], "Right");
  EXPECT_EQ(sent_.back().payload["buttonState"], "Down");

  // The flag is set through the rid handle; the next left click now shows the menu.
  ASSERT_TRUE(call("tray:set_show_menu_on_left_click", {{"rid", first.value}, {"onLeft", true}}).ok);
  Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(icon->contextMenu()->isVisible());
  // Hidden again so no visible menu is left behind.
  icon->contextMenu()->hide();
}

TEST_F(QtOps, TrayTooltipAndIconFiles) {
  QSystemTrayIcon* icon = native_main_tray();
  const auto rid = call("tray:get_by_id", {{"id", "main"}}).value;
  ASSERT_TRUE(call("tray:set_tooltip", {{"rid", rid}, {"tooltip", "LanvoraGame\n1.5.2\nIP: 10.126.126.1"}}).ok);
  EXPECT_EQ(icon->toolTip().toStdString(), "LanvoraGame\n1.5.2\nIP: 10.126.126.1");

  // An ICO of two sizes and a PNG, as the interface's icon files are.
  const QString png = dir_.filePath("icon.png"), ico = dir_.filePath("icon-inactive.ico");
  // Different sizes let the test tell which images each set icon took from its file.
  QImage small(16, 16, QImage::Format_ARGB32), large(48, 48, QImage::Format_ARGB32);
  small.fill(Qt::red);
  large.fill(Qt::blue);
  ASSERT_TRUE(large.save(png, "PNG"));
  {
    // ICONDIR, two ICONDIRENTRY records, then each image as PNG data (allowed inside an ICO).
    QByteArray images[2];
    for (int i = 0; i < 2; ++i) {
      QBuffer b(&images[i]);
      b.open(QIODevice::WriteOnly);
      (i ? large : small).save(&b, "PNG");
    }
    QByteArray file;
    auto u16 = [&](int v) { file.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    auto u32 = [&](int v) { u16(v & 0xffff); u16((v >> 16) & 0xffff); };
    // ICONDIR: reserved 0, type 1 for an icon, two images.
    u16(0), u16(1), u16(2);
    // A 6-byte header plus two 16-byte entries puts the first image at byte 38.
    int offset = 6 + 2 * 16;
    for (int i = 0; i < 2; ++i) {
      const int side = i ? 48 : 16;
      // Width, height, zero palette colours, reserved byte.
      file.append(char(side)).append(char(side)).append(char(0)).append(char(0));
      // One plane, 32 bits per pixel, then the image's byte size and where it starts.
      u16(1), u16(32), u32(images[i].size()), u32(offset);
      // The second image starts right after the first, at 38 plus the first PNG's size.
      offset += images[i].size();
    }
    file.append(images[0]).append(images[1]);
    QFile f(ico);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file);
  }

  ASSERT_TRUE(call("tray:set_icon", {{"rid", rid}, {"icon", ico.toStdString()}}).ok);
  const auto sizes = icon->icon().availableSizes();
  // Both images of the ICO must be loaded, not only the first.
  EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(48, 48))) << sizes.size();
  ASSERT_TRUE(call("tray:set_icon", {{"rid", rid}, {"icon", png.toStdString()}}).ok);
  // The PNG replaces the ICO entirely: only its single 48 size remains.
  EXPECT_EQ(icon->icon().availableSizes(), QList<QSize>{QSize(48, 48)});

  const std::string missing = dir_.filePath("icons/none.ico").toStdString();
  Answer a = call("tray:set_icon", {{"rid", rid}, {"icon", missing}});
  EXPECT_FALSE(a.ok);
  // rfind at position 0 checks that the message starts with this text, leaving room for a reason
  // after it.
  EXPECT_EQ(a.value.get<std::string>().rfind("the icon could not be read: " + missing, 0), 0u) << a.value;
  EXPECT_EQ(call("tray:set_icon", {{"rid", rid}, {"icon", "lanvora/icons/icon.ico"}}).value,
            "the icon path is not absolute: lanvora/icons/icon.ico");
  EXPECT_EQ(icon->icon().availableSizes(), QList<QSize>{QSize(48, 48)});  // a failed set keeps the icon
  EXPECT_EQ(call("tray:set_tooltip", {{"rid", 424242}, {"tooltip", "x"}}).value, "tray icon not found");
}

// A notification needs a tray host to show it beside the icon; offscreen there is none.
TEST_F(QtOps, TrayMessageAnswersWhetherItCouldBeShown) {
  native_main_tray();
  const auto rid = call("tray:get_by_id", {{"id", "main"}}).value;
  Answer a = call("tray:show_message", {{"rid", rid}, {"title", "LanvoraGame"}, {"message", "内核已退出: 信号 9"}});
  EXPECT_TRUE(a.ok) << a.value.dump();
  // The call succeeds either way; its value tells whether a tray could show it, as
  // isSystemTrayAvailable reports.
  EXPECT_EQ(a.value, QSystemTrayIcon::isSystemTrayAvailable());
  EXPECT_EQ(call("tray:show_message", {{"id", "nope"}, {"message", "x"}}).value, "tray icon not found");
}

TEST_F(QtOps, NewTrayIconGetsItsMenuAndAnId) {
  const auto menu = tray_menu();
  Answer made = call("tray:new", {{"id", "second"}, {"menu", menu}, {"tooltip", "t"}, {"menuOnLeftClick", false}});
  ASSERT_TRUE(made.ok) << made.value;
  EXPECT_EQ(made.value["id"], "second");
  // The menu given at creation becomes the new icon's context menu.
  EXPECT_EQ(app_->trays()["second"].icon->contextMenu(), app_->menus()[menu].data());
  EXPECT_FALSE(app_->trays()["second"].menu_on_left_click);
  // Ids are unique among tray icons, so a second tray:new with the same id is refused.
  EXPECT_EQ(call("tray:new", {{"id", "second"}}).value, "a tray icon with the id `second` already exists");
  EXPECT_TRUE(call("tray:remove_by_id", {{"id", "second"}}).ok);
  // After removal the old rid no longer finds an icon.
  EXPECT_EQ(call("tray:set_tooltip", {{"rid", made.value["rid"]}, {"tooltip", "x"}}).value, "tray icon not found");
}

TEST_F(QtOps, ClipboardRoundTrip) {
  ASSERT_TRUE(call("clipboard:write_text", {{"text", "eyJjb25maWciOnt9fQ=="}}).ok);
  EXPECT_EQ(call("clipboard:read_text", nlohmann::json::object()).value, "eyJjb25maWciOnt9fQ==");
  ASSERT_TRUE(call("clipboard:clear", nlohmann::json::object()).ok);
  // A cleared clipboard reads back as an empty string, not a failure.
  EXPECT_EQ(call("clipboard:read_text", nlohmann::json::object()).value, "");
  // Writing needs a text argument.
  EXPECT_FALSE(call("clipboard:write_text", nlohmann::json::object()).ok);
}

// Looks among the visible top-level widgets, so this finds the dialog a dialog:open call has just
// shown.
QFileDialog* open_file_dialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
  return nullptr;
}

TEST_F(QtOps, PickedFileJoinsTheScopeAndCancelAnswersNull) {
  const std::string prog = QDir(dir_.filePath("prog")).absolutePath().toStdString();
  QDir().mkpath(QString::fromStdString(prog));
  // The scope covers the resource folder "prog" and everything below it; the cover image is made
  // outside it.
  PluginEnv env;
  env.resource_dir = prog;
  acl::Capability cap;
  cap.fs.allow = {"$RESOURCE", "$RESOURCE/**"};
  acl::make_access_check(cap, env);

  const QString cover = dir_.filePath("cover.png");
  ASSERT_TRUE(QImage(4, 4, QImage::Format_ARGB32).save(cover, "PNG"));
  const std::string path = QFileInfo(cover).absoluteFilePath().toStdString();
  // A value here is a refusal: before it is picked, the file lies outside the scope.
  ASSERT_TRUE(acl::active_authority()->check_fs_path("fs:copy_file", path).has_value());

  auto answer = start("dialog:open", {{"filters", {{{"name", "图片"}, {"extensions", {"png", "jpg", ".jpeg"}}}}},
                                      {"defaultPath", dir_.path().toStdString()}});
  QFileDialog* d = open_file_dialog();
  ASSERT_NE(d, nullptr);
  // Each extension becomes a "*." pattern, whether or not it was given with a leading dot.
  EXPECT_EQ(d->nameFilters(), QStringList{"图片 (*.png *.jpg *.jpeg)"});
  EXPECT_FALSE(answer->has_value());  // the dialog answers when it closes
  d->selectFile(cover);
  // Accepting directly closes the dialog in this thread, so the answer is there when invokeMethod
  // returns.
  QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ((*answer)->value, path);
  // Picking the file added it to the scope, so the same check now passes.
  EXPECT_FALSE(acl::active_authority()->check_fs_path("fs:copy_file", path).has_value());

  auto many = start("dialog:open", {{"multiple", true}});
  d = open_file_dialog();
  ASSERT_NE(d, nullptr);
  // Cancelling answers null, also for a multiple-file pick.
  d->reject();
  ASSERT_TRUE(many->has_value());
  EXPECT_EQ((*many)->value, nullptr);
}

}  // namespace
}  // namespace lanvora::framework
