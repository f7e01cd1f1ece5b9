#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "loopback_server.h"
#include "services/http_client.h"

namespace lanvora::services {
namespace {

using testing::LoopbackServer;

class HttpClient : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("LANVORA_GAME_CA_FILE", server.ca_file().c_str(), 1); }
  void TearDown() override { ::unsetenv("LANVORA_GAME_CA_FILE"); }
  LoopbackServer& server = LoopbackServer::get();
};

TEST(HttpUrl, SpecialSchemesReadLikeTheUrlStandard) {
  const std::pair<const char*, const char*> cases[] = {
      {"https:/host/x", "https://host/x"},
      {"https:\\\\host\\a\\b?q=\\x#f\\", "https://host/a/b?q=\\x#f\\"},
      {"HTTP:///host", "http://host"},
      {"https:host/x", "https://host/x"},
      {"  https://ho\tst/x\n ", "https://host/x"},
      {"https://host/x", "https://host/x"},
      {"ftp:/host/x", "ftp:/host/x"},
      {"file:///etc/passwd", "file:///etc/passwd"},
      {"no scheme", "no scheme"},
      {"http://host/a b/<c>\"{d}`?q=a b&'x'<>\"#f g<`", "http://host/a%20b/%3Cc%3E%22%7Bd%7D%60?q=a%20b&%27x%27%3C%3E%22#f%20g%3C%60"},
      {"http://host/\xE4\xB8\xAD\x01\x7F?\xC3\xA9#\xC3\xA9", "http://host/%E4%B8%AD%01%7F?%C3%A9#%C3%A9"},
      {"http://host/50%25?a=%zz#%", "http://host/50%25?a=%zz#%"},
      {"http://host/a#b?c d", "http://host/a#b?c%20d"},
      {"http://host?q=1 2", "http://host?q=1%202"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(http::normalize_url(in), out) << in;
}

TEST(HttpUrl, StatusTexts) {
  EXPECT_EQ(http::status_text(404), "404 Not Found");
  EXPECT_EQ(http::status_text(503), "503 Service Unavailable");
  EXPECT_EQ(http::status_text(200), "200 OK");
  EXPECT_EQ(http::status_text(599), "599 <unknown status code>");
}

TEST_F(HttpClient, TlsTwinNeedsTheTestCa) {
  server.route("/tls", {{"body_hex", testing::hex("secure")}});
  auto ok = http::get(server.https_url("/tls"), {});
  ASSERT_TRUE(std::holds_alternative<http::Response>(ok)) << std::get<http::Failure>(ok).description;
  EXPECT_EQ(std::get<http::Response>(ok).body, "secure");

  ::unsetenv("LANVORA_GAME_CA_FILE");  // the certificate is then checked against the system roots alone
  auto refused = http::get(server.https_url("/tls"), {});
  ASSERT_TRUE(std::holds_alternative<http::Failure>(refused));
  EXPECT_EQ(std::get<http::Failure>(refused).stage, http::FailureStage::Send);
  EXPECT_EQ(std::get<http::Failure>(refused).description, "error sending request for url (" + server.https_url("/tls") + ")");
}

TEST_F(HttpClient, OneSlashAndBackslashesNameTheHost) {
  server.route("/slash/x", {{"body_hex", testing::hex("found")}});
  const std::string rest = server.http_url("/slash/x").substr(7);  // after "http://"
  std::string backslashed = rest;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  for (const std::string& url : {"http:/" + rest, "http:\\\\" + backslashed}) {
    auto r = http::get(url, {});
    ASSERT_TRUE(std::holds_alternative<http::Response>(r)) << url;
    EXPECT_EQ(std::get<http::Response>(r).body, "found") << url;
  }
}

TEST_F(HttpClient, PathAndQueryArePercentEncoded) {
  server.route("/a%20b/%E4%B8%AD", {{"body_hex", testing::hex("found")}});
  server.clear();
  auto r = http::get(server.http_url("/a b/\xE4\xB8\xAD?q=x y"), {});
  ASSERT_TRUE(std::holds_alternative<http::Response>(r)) << std::get<http::Failure>(r).description;
  EXPECT_EQ(std::get<http::Response>(r).body, "found");
  EXPECT_EQ(server.requests().at(0)["path"], "/a%20b/%E4%B8%AD?q=x%20y");
}

TEST_F(HttpClient, RedirectsAreFollowedAndTheFinalHeadComesFirst) {
  server.route("/from", {{"status", 302}, {"headers", {{"Location", "/to"}}}, {"body_hex", testing::hex("moved")}});
  server.route("/to", {{"status", 200}, {"headers", {{"Content-Type", "text/plain"}}}, {"body_hex", testing::hex("final")}});
  std::vector<std::string> seen;
  http::StreamHandler handler{
      [&](const http::ResponseHead& head) {
        seen.push_back("head " + std::to_string(head.status) + " " + head.header("content-type").value_or("") + " " +
                       std::to_string(head.content_length().value_or(0)));
        return true;
      },
      [&](std::string_view piece) {
        seen.push_back("data " + std::string(piece));
        return true;
      }};
  auto failure = http::get_stream(server.http_url("/from"), {}, handler);
  ASSERT_FALSE(failure) << failure->description;
  EXPECT_EQ(seen, (std::vector<std::string>{"head 200 text/plain 5", "data final"}));
}

TEST_F(HttpClient, RedirectLoopAndForeignSchemesGiveUp) {
  server.route("/loop", {{"status", 301}, {"headers", {{"Location", "/loop"}}}});
  server.route("/to-file", {{"status", 307}, {"headers", {{"Location", "file:///etc/passwd"}}}});
  server.clear();
  auto loop = http::get(server.http_url("/loop"), {});
  ASSERT_TRUE(std::holds_alternative<http::Failure>(loop));
  EXPECT_EQ(std::get<http::Failure>(loop).description, "error following redirect for url (" + server.http_url("/loop") + ")");
  EXPECT_EQ(server.requests().size(), 11u);  // the first request and ten redirects

  auto file = http::get(server.http_url("/to-file"), {});
  ASSERT_TRUE(std::holds_alternative<http::Failure>(file));
  EXPECT_EQ(std::get<http::Failure>(file).stage, http::FailureStage::Send);

  auto ftp = http::get("ftp://127.0.0.1:1/x", {});
  ASSERT_TRUE(std::holds_alternative<http::Failure>(ftp));
}

TEST_F(HttpClient, BodiesWithAndWithoutLengthAndACutOne) {
  server.route("/chunked", {{"mode", "chunked"}, {"size", 300000}});
  server.route("/close", {{"mode", "close"}, {"size", 300000}});
  server.route("/cut", {{"mode", "cut"}, {"size", 300000}});
  for (const char* path : {"/chunked", "/close"}) {
    auto r = http::get(server.https_url(path), {});
    ASSERT_TRUE(std::holds_alternative<http::Response>(r)) << path;
    EXPECT_EQ(std::get<http::Response>(r).body.size(), 300000u) << path;
    EXPECT_FALSE(std::get<http::Response>(r).head.content_length()) << path;
  }
  auto cut = http::get(server.http_url("/cut"), {});
  ASSERT_TRUE(std::holds_alternative<http::Failure>(cut));
  EXPECT_EQ(std::get<http::Failure>(cut).stage, http::FailureStage::Body);
}

TEST_F(HttpClient, SendsOnlyTheHeadersItIsGiven) {
  server.route("/h", {{"body_hex", ""}});
  server.clear();
  ASSERT_TRUE(std::holds_alternative<http::Response>(http::get(server.http_url("/h"), {})));
  ASSERT_TRUE(std::holds_alternative<http::Response>(http::get(server.http_url("/h"), {{"User-Agent", "ua/1"}})));
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(testing::request_header(reqs[0], "User-Agent"), "");
  EXPECT_EQ(testing::request_header(reqs[1], "User-Agent"), "ua/1");
}

}  // namespace
}  // namespace lanvora::services
