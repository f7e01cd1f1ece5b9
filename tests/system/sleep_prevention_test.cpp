#include <atomic>
#include <csignal>
#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "system/system_commands.h"
#include "test_support.h"

namespace lanvora::system {
namespace {

using ::testing::ElementsAre;

// A private bus daemon of this test alone.
class PrivateBus {
 public:
  PrivateBus() {
    pid_ = test::start({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address"}, &out_);
    char c;
    while (pid_ > 0 && read(out_, &c, 1) == 1 && c != '\n') address_ += c;
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string address_;
};

// Serves org.freedesktop.ScreenSaver and logind's Inhibit on the bus and counts the calls.
class MockInhibitService {
 public:
  MockInhibitService(const std::string& address, bool screen_saver, bool login) {
    DBusError error;
    dbus_error_init(&error);
    connection_ = dbus_connection_open_private(address.c_str(), &error);
    if (!connection_ || !dbus_bus_register(connection_, &error)) {
      ADD_FAILURE() << "mock cannot reach the bus: " << (error.message ? error.message : "");
      dbus_error_free(&error);
      return;
    }
    if (screen_saver) own("org.freedesktop.ScreenSaver");
    if (login) own("org.freedesktop.login1");
    dbus_connection_add_filter(connection_, &MockInhibitService::filter, this, nullptr);
    thread_ = std::thread([this] {
      while (!stop_ && dbus_connection_read_write_dispatch(connection_, 20)) {
      }
    });
  }
  ~MockInhibitService() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (connection_) {
      dbus_connection_close(connection_);
      dbus_connection_unref(connection_);
    }
    for (int fd : lock_ends_) close(fd);
  }

  struct Counts {
    int inhibit = 0;
    std::vector<dbus_uint32_t> uninhibited;  // cookies, in order
    int idle = 0;
    std::vector<std::string> idle_args;      // of the last idle Inhibit
  };
  Counts counts() {
    std::lock_guard lock(mutex_);
    return counts_;
  }
  // Whether every copy of the n-th idle lock's descriptor has been closed.
  bool idle_lock_released(size_t n) {
    int fd;
    {
      std::lock_guard lock(mutex_);
      if (n >= lock_ends_.size()) return false;
      fd = lock_ends_[n];
    }
    pollfd p{fd, POLLIN, 0};
    char c;
    return poll(&p, 1, 0) == 1 && read(fd, &c, 1) == 0;
  }

 private:
  void own(const char* name) {
    DBusError error;
    dbus_error_init(&error);
    int r = dbus_bus_request_name(connection_, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
    if (r != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) ADD_FAILURE() << "mock cannot own " << name;
    dbus_error_free(&error);
  }

  static DBusHandlerResult filter(DBusConnection* c, DBusMessage* m, void* self) {
    return static_cast<MockInhibitService*>(self)->handle(c, m);
  }

  DBusHandlerResult handle(DBusConnection* c, DBusMessage* m) {
    DBusMessage* reply = nullptr;
    std::lock_guard lock(mutex_);
    if (dbus_message_has_path(m, "/org/freedesktop/ScreenSaver") &&
        dbus_message_is_method_call(m, "org.freedesktop.ScreenSaver", "Inhibit")) {
      ++counts_.inhibit;
      dbus_uint32_t cookie = next_cookie_++;
      reply = dbus_message_new_method_return(m);
      dbus_message_append_args(reply, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
    } else if (dbus_message_has_path(m, "/org/freedesktop/ScreenSaver") &&
               dbus_message_is_method_call(m, "org.freedesktop.ScreenSaver", "UnInhibit")) {
      dbus_uint32_t cookie = 0;
      dbus_message_get_args(m, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
      counts_.uninhibited.push_back(cookie);
      reply = dbus_message_new_method_return(m);
    } else if (dbus_message_has_path(m, "/org/freedesktop/login1") &&
               dbus_message_is_method_call(m, "org.freedesktop.login1.Manager", "Inhibit")) {
      const char *what = "", *who = "", *why = "", *mode = "";
      dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who, DBUS_TYPE_STRING, &why,
                            DBUS_TYPE_STRING, &mode, DBUS_TYPE_INVALID);
      ++counts_.idle;
      counts_.idle_args = {what, mode};
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0) return DBUS_HANDLER_RESULT_NEED_MEMORY;
      lock_ends_.push_back(ends[0]);
      reply = dbus_message_new_method_return(m);
      dbus_message_append_args(reply, DBUS_TYPE_UNIX_FD, &ends[1], DBUS_TYPE_INVALID);  // sends a copy
      close(ends[1]);
    } else {
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    dbus_connection_send(c, reply, nullptr);
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  DBusConnection* connection_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  Counts counts_;
  dbus_uint32_t next_cookie_ = 7;
  std::vector<int> lock_ends_;
};

class SleepPrevention : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bus_.address().empty()) << "no private bus";
    // The session and the system bus are both the private one.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().c_str(), 1);
  }
  void TearDown() override { allow_sleep(); }
  PrivateBus bus_;
};

TEST_F(SleepPrevention, RepeatedPreventHoldsEachInhibitorOnceAndOneAllowEndsThem) {
  MockInhibitService mock(bus_.address(), true, true);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(prevent_sleep());
  auto held = mock.counts();
  EXPECT_EQ(held.inhibit, 1);
  EXPECT_EQ(held.idle, 1);
  EXPECT_THAT(held.idle_args, ElementsAre("idle", "block"));
  EXPECT_TRUE(held.uninhibited.empty());
  EXPECT_FALSE(mock.idle_lock_released(0));

  EXPECT_TRUE(allow_sleep());
  EXPECT_THAT(mock.counts().uninhibited, ElementsAre(7u));
  EXPECT_TRUE(test::wait_until([&] { return mock.idle_lock_released(0); }));

  EXPECT_TRUE(allow_sleep());  // nothing held: nothing to release
  EXPECT_EQ(mock.counts().uninhibited.size(), 1u);

  EXPECT_TRUE(prevent_sleep());  // taken anew after a release
  EXPECT_EQ(mock.counts().inhibit, 2);
  EXPECT_EQ(mock.counts().idle, 2);
  EXPECT_TRUE(allow_sleep());
  EXPECT_THAT(mock.counts().uninhibited, ElementsAre(7u, 8u));
  EXPECT_TRUE(test::wait_until([&] { return mock.idle_lock_released(1); }));
}

TEST_F(SleepPrevention, AllowWithoutPreventCallsNothing) {
  MockInhibitService mock(bus_.address(), true, true);
  EXPECT_TRUE(allow_sleep());
  auto counts = mock.counts();
  EXPECT_EQ(counts.inhibit + counts.idle, 0);
  EXPECT_TRUE(counts.uninhibited.empty());
}

TEST_F(SleepPrevention, AnswersByWhatCouldBeHeld) {
  struct Case {
    bool screen_saver, login, held;
  };
  for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
    MockInhibitService mock(bus_.address(), c.screen_saver, c.login);
    EXPECT_EQ(prevent_sleep(), c.held) << c.screen_saver << c.login;
    EXPECT_EQ(mock.counts().inhibit, c.screen_saver ? 1 : 0);
    EXPECT_EQ(mock.counts().idle, c.login ? 1 : 0);
    EXPECT_TRUE(allow_sleep());
    EXPECT_EQ(mock.counts().uninhibited.size(), c.screen_saver ? 1u : 0u);
  }
}

TEST(SleepPreventionWithoutBus, PreventAnswersFalseAndAllowTrue) {
  test::TempDir tmp;
  std::string nowhere = "unix:path=" + tmp.path() + "/no-bus";
  setenv("DBUS_SESSION_BUS_ADDRESS", nowhere.c_str(), 1);
  setenv("DBUS_SYSTEM_BUS_ADDRESS", nowhere.c_str(), 1);
  EXPECT_FALSE(prevent_sleep());
  EXPECT_TRUE(allow_sleep());
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);  // no bus socket there either
  EXPECT_FALSE(prevent_sleep());
  EXPECT_TRUE(allow_sleep());
}

}  // namespace
}  // namespace lanvora::system
