/*
 * Tests LineSplitter's rules for ending and joining lines across fed blocks, the ASCII lowering,
 * comparison and trimming helpers, whole-buffer reads and writes over a pipe, and how UniqueFd
 * hands ownership over on move and release.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "util/ascii.h"
#include "util/fd_io.h"
#include "util/line_splitter.h"
#include "util/unique_fd.h"

namespace lanvora::util {
namespace {

// The lines of `blocks` fed one after another, each tagged "+" when it began in an earlier block.
std::vector<std::string> split(std::vector<std::string> blocks) {
  LineSplitter splitter;
  std::vector<std::string> lines;
  // Lines the splitter marks as joined get a "+" prefix so the expected vectors show which ones
  // were carried over.
  auto on_line = [&](std::string_view line, bool joined) { lines.push_back((joined ? "+" : "") + std::string(line)); };
  for (const auto& b : blocks) splitter.feed(b, on_line);
  // finish hands out a pending partial line; as "one\ntail\r" shows, that line is marked joined
  // and keeps its CR, since no LF follows.
  splitter.finish(on_line);
  return lines;
}

TEST(LineSplitter, EndsLinesAtLfAndDropsOneCrBeforeIt) {
  struct Case {
    std::vector<std::string> blocks;
    std::vector<std::string> lines;
  };
  for (const auto& c : {
           Case{{"a\r\nb\n"}, {"a", "b"}},
           Case{{"a\r\r\n"}, {"a\r"}},
           Case{{"a\rb\n"}, {"a\rb"}},
           Case{{"\n\n"}, {"", ""}},
           Case{{"one\ntail\r"}, {"one", "+tail\r"}},
           Case{{"ab", "c\r", "\nd\n"}, {"+abc", "d"}},
           Case{{"x\n", "", "y"}, {"x", "+y"}},
           Case{{}, {}},
       }) {
    EXPECT_EQ(split(c.blocks), c.lines) << ::testing::PrintToString(c.blocks);
  }
}

TEST(Ascii, LowerCaseAndTrimTouchOnlyWhatTheyName) {
  EXPECT_EQ(ascii_lower("GB2312 Ä"), "gb2312 Ä");  // bytes above ASCII stay as they are
  EXPECT_TRUE(ascii_iequals("Content-Type", "content-TYPE"));
  EXPECT_FALSE(ascii_iequals("abc", "abcd"));
  EXPECT_EQ(trim(" \t\f a b\r\n"), "a b");
  EXPECT_EQ(trim(" \t "), "");
  EXPECT_EQ(trim("\n x \n", " "), "\n x \n");
}

TEST(FdIo, WholeWritesAndReadsThroughAPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  UniqueFd in(fds[0]), out(fds[1]);
  // More than a pipe holds, so the write is short at least once while the reader drains it.
  const std::string data(1 << 20, 'q');
  std::string got;
  // The reader runs on its own thread so the writer can block on a full pipe without deadlock.
  std::thread reader([&] { EXPECT_EQ(read_all(in.get(), got), 0); });
  EXPECT_EQ(write_all(out.get(), data), 0);
  // Closing the write end gives the reader end of file, so read_all can return 0.
  EXPECT_TRUE(out.close());
  reader.join();
  EXPECT_EQ(got, data);
  // After close the descriptor is gone, so write_all reports EBADF.
  EXPECT_EQ(write_all(out.get(), "x"), EBADF);
}

TEST(UniqueFd, ClosesOnceWhicheverOwnerIsLast) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  UniqueFd keep(fds[1]);
  {
    UniqueFd a(fds[0]);
    UniqueFd b(std::move(a));
    // A moved-from UniqueFd is left empty, and the descriptor stays open while b owns it.
    EXPECT_FALSE(a.valid());
    EXPECT_NE(fcntl(fds[0], F_GETFD), -1);  // still open
  }
  // b's destructor at the end of the block closed it.
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);
  const int raw = keep.release();
  EXPECT_FALSE(keep.valid());
  // release gives up ownership without closing, so this close succeeds and proves keep did not
  // close it.
  EXPECT_EQ(::close(raw), 0);
}

}  // namespace
}  // namespace lanvora::util
