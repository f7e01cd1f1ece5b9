/*
 * Tests how the embedded asset table is served: which stored path answers each request and with
 * what content type, that non-document files come out unchanged, and that HTML documents gain a
 * Content-Security-Policy meta tag carrying their script hashes. It also tests how hashes are
 * merged into a policy's script-src, where the meta tag lands in different document shapes, and
 * how the interface policy is built from three origins.
 */
#include <gtest/gtest.h>

#include "framework/asset_server.h"
#include "framework/embedded_assets.h"

using namespace lanvora::framework;

namespace {

// A short policy; the expected meta tag repeats it verbatim, followed by the document's hashes.
const char* const kPolicy = "default-src 'self'; script-src 'self'";
const char* const kHtml = "text/html; charset=utf-8";

// Puts a space before each hash, as they appear after script-src's existing sources. For example,
// two hashes h1 and h2 give " h1 h2".
std::string joined(const std::vector<CspHash>& hashes) {
  std::string s;
  for (const auto& h : hashes) (s += ' ') += h.value;
  return s;
}

}  // namespace

TEST(ServeAsset, FallbacksAndContentTypes) {
  const AssetTable& table = lanvora::embedded_assets();
  struct Case {
    const char* request;
    const char* served;
    const char* type;
  };
  // A request is tried as an exact key, then with ".html" appended, then with "/index.html"
  // appended. If all fail, "/index.html" is served. A request without a leading '/' gets one
  // first, so "__lanvora/a.js" matches the stored key.
  const Case cases[] = {
      {"/", "/index.html", kHtml},
      {"", "/index.html", kHtml},
      {"/index.html", "/index.html", kHtml},
      {"/200", "/200.html", kHtml},
      {"/docs", "/docs/index.html", kHtml},
      {"/docs/", "/index.html", kHtml},  // tries "/docs//index.html", which is no key
      {"/nope", "/index.html", kHtml},
      {"/__lanvora/", "/index.html", kHtml},
      {"/INDEX.HTML", "/index.html", kHtml},
      {"/__lanvora/a.js", "/__lanvora/a.js", "text/javascript"},
      {"__lanvora/a.js", "/__lanvora/a.js", "text/javascript"},
      {"/__lanvora/entry.css", "/__lanvora/entry.css", "text/css"},
      {"/__lanvora/builds/latest.json", "/__lanvora/builds/latest.json", "application/json"},
      {"/default.png", "/default.png", "image/png"},
      {"/favicon.ico", "/favicon.ico", "image/x-icon"},
  };
  for (const auto& c : cases) {
    const auto r = serve_asset(table, c.request, kPolicy);
    ASSERT_TRUE(r) << c.request;
    EXPECT_EQ(r->path, c.served) << c.request;
    EXPECT_EQ(r->content_type, c.type) << c.request;
  }
  EXPECT_EQ(asset_content_type("/x.woff2"), "font/woff2");
  EXPECT_EQ(asset_content_type("/LICENSE"), "application/octet-stream");
}

TEST(ServeAsset, FilesOtherThanDocumentsAreServedUnchanged) {
  const AssetTable& table = lanvora::embedded_assets();
  // This stored file is empty, and serving keeps it empty rather than failing.
  const auto css = serve_asset(table, "/__lanvora/el-tooltip.css", kPolicy);
  ASSERT_TRUE(css);
  EXPECT_EQ(css->body, "");
  // Scripts, images and JSON come out byte for byte as stored.
  for (const char* path : {"/__lanvora/a.js", "/default.png", "/__lanvora/builds/latest.json"})
    EXPECT_EQ(serve_asset(table, path, kPolicy)->body, *table.get(path)) << path;
}

TEST(ServeAsset, DocumentsCarryThePolicyWithTheirHashesFirstInHead) {
  const AssetTable& table = lanvora::embedded_assets();
  for (const char* doc : {"/index.html", "/200.html"}) {
    const auto r = serve_asset(table, doc, kPolicy);
    ASSERT_TRUE(r);
    const std::string original = *table.get(doc);
    const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'; script-src 'self'" +
                             joined(table.csp_hashes(doc)) + "\">";
    // Adding 6, the length of "<head>", gives the position just after the tag, where the meta tag
    // must sit.
    const std::size_t head = original.find("<head>") + 6;
    EXPECT_EQ(r->body, original.substr(0, head) + meta + original.substr(head)) << doc;
  }
  // Without a policy the document goes out as stored.
  EXPECT_EQ(serve_asset(table, "/", "")->body, *table.get("/index.html"));
}

TEST(CspWithHashes, AddsToScriptSrc) {
  const CspHash hashes[] = {{CspHashKind::Script, "'sha256-AAA='"}, {CspHashKind::Script, "'sha256-BBB='"}};
  struct Case {
    const char* policy;
    const char* expected;
  };
  // Hashes go at the end of script-src, whose name keeps its case. Whitespace around directives is
  // trimmed, empty directives such as ";;" are dropped, and a hash already present exactly is not
  // added twice.
  const Case cases[] = {
      {"default-src 'self'; script-src 'self'; img-src data:",
       "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; img-src data:"},
      {" Script-Src 'self' 'sha256-AAA=' ;;style-src 'unsafe-inline' ",
       "Script-Src 'self' 'sha256-AAA=' 'sha256-BBB='; style-src 'unsafe-inline'"},
      // No script-src: one is made from default-src, so hashes never narrow what it allowed.
      {"default-src 'self' lanvora://localhost", "default-src 'self' lanvora://localhost; "
                                                 "script-src 'self' lanvora://localhost 'sha256-AAA=' 'sha256-BBB='"},
      {"", "script-src 'sha256-AAA=' 'sha256-BBB='"},
      // A source that merely contains a hash is not that hash.
      {"script-src x'sha256-AAA='", "script-src x'sha256-AAA=' 'sha256-AAA=' 'sha256-BBB='"},
  };
  for (const auto& c : cases) EXPECT_EQ(csp_with_hashes(c.policy, hashes), c.expected) << c.policy;
  // With no hashes the policy is returned as given.
  EXPECT_EQ(csp_with_hashes("script-src 'self'", {}), "script-src 'self'");
}

TEST(InjectCspMeta, GoesFirstIntoHead) {
  // The attribute value is escaped: '&' becomes "&amp;" and '"' becomes "&quot;", while single
  // quotes are kept.
  const std::string m = "<meta http-equiv=\"Content-Security-Policy\" content=\"a &amp; &quot;b&quot; 'c'\">";
  struct Case {
    const char* html;
    std::string expected;
  };
  // The tag goes right after the first real opening head tag, passing over comments, <header>, and
  // a '>' inside a quoted attribute. Without a head it goes after the html tag, then after the
  // doctype, and otherwise at the very start.
  const Case cases[] = {
      {"<!DOCTYPE html><html><head><title>t</title></head></html>",
       "<!DOCTYPE html><html><head>" + m + "<title>t</title></head></html>"},
      {"<html><HEAD data-x=\"a>b\"><meta charset=utf-8></HEAD></html>",
       "<html><HEAD data-x=\"a>b\">" + m + "<meta charset=utf-8></HEAD></html>"},
      {"<!-- <head> --><html><header></header><head></head>",
       "<!-- <head> --><html><header></header><head>" + m + "</head>"},
      {"<!doctype html><html lang=en><body>x</body></html>", "<!doctype html><html lang=en>" + m + "<body>x</body></html>"},
      {"<!DOCTYPE html><p>x", "<!DOCTYPE html>" + m + "<p>x"},
      {"<p>x", m + "<p>x"},
  };
  for (const auto& c : cases) EXPECT_EQ(inject_csp_meta(c.html, "a & \"b\" 'c'"), c.expected) << c.html;
}

TEST(InterfacePolicy, SixAdmits) {
  // The first origin joins every source-list directive, the second only connect-src, and the third
  // only img-src. frame-src and object-src are always 'none'.
  EXPECT_EQ(interface_content_security_policy({"lanvora://localhost", "ipc://localhost", "asset://localhost"}),
            "default-src 'self' lanvora://localhost; "
            "script-src 'self' lanvora://localhost; "
            "style-src 'self' lanvora://localhost 'unsafe-inline'; "
            "img-src 'self' lanvora://localhost asset://localhost data:; "
            "connect-src 'self' lanvora://localhost ipc://localhost; "
            "frame-src 'none'; object-src 'none'");
  // An origin left empty is left out.
  EXPECT_EQ(interface_content_security_policy({"lanvora://localhost", "", ""}),
            "default-src 'self' lanvora://localhost; "
            "script-src 'self' lanvora://localhost; "
            "style-src 'self' lanvora://localhost 'unsafe-inline'; "
            "img-src 'self' lanvora://localhost data:; "
            "connect-src 'self' lanvora://localhost; "
            "frame-src 'none'; object-src 'none'");
}
