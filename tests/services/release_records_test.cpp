/*
 * Checks `parse_release_list` on a table of bodies, each of which must be accepted or refused as a
 * whole, and requires every refusal to carry a description mentioning "line". A release is written
 * either as an object or as a five-element array in the order tag name, name, prerelease, id,
 * assets, where each asset is [url, name]. Further tests check that both forms give the same
 * values, that escapes resolve and order is kept, that one bad release fails a long list, and that
 * deep nesting under an unknown key is skipped.
 */
#include <gtest/gtest.h>

#include "loopback_server.h"
#include "services/release_records.h"

namespace lanvora::services {
namespace {

// A release in object form with the given id text; `extra` goes in front of its members.
std::string release(const std::string& id = "1", const std::string& extra = "") {
  // `extra` goes straight after "{", so it must end with its own comma. `id` is pasted unquoted,
  // which lets a case give raw number text such as "01" or "-0". For example, `release("1",
  // "\"id\":1,")` yields an object with `id` twice.
  return "{" + extra + R"("tag_name":"v1","name":"n","prerelease":false,"id":)" + id +
         R"(,"assets":[{"browser_download_url":"u","name":"a"}]})";
}

// `what` names the case, `body` is the whole response text, and `accepted` says whether a release
// vector is expected.
struct ReaderCase {
  const char* what;
  std::string body;
  bool accepted;
};
// Printed by its name, so a listing or a failure says which case it is.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.what; }

class ReleaseReader : public ::testing::TestWithParam<ReaderCase> {};

// When an accepted case fails, the parser's description is printed with it to show why.
TEST_P(ReleaseReader, AcceptsOrRefusesTheWholeBody) {
  const auto& c = GetParam();
  auto result = parse_release_list(c.body);
  if (c.accepted) {
    EXPECT_TRUE(std::holds_alternative<std::vector<Release>>(result)) << c.what << ": "
        << (std::holds_alternative<ReleaseParseError>(result) ? std::get<ReleaseParseError>(result).description : "");
  } else {
    ASSERT_TRUE(std::holds_alternative<ReleaseParseError>(result)) << c.what;
    // A refusal must locate the problem, at least by naming a line.
    EXPECT_NE(std::get<ReleaseParseError>(result).description.find("line"), std::string::npos) << c.what;
  }
}

// This is the array form of the object in the next test: tag "v1", name "n", prerelease true, id
// 7, and one asset with url "u" and name "a".
const std::string kArrayRelease = R"(["v1","n",true,7,[["u","a"]]])";

// Each test name is `what` with non-alphanumerics as "_"; for example, "id 2^64-1" becomes
// "id_2_64_1", so every `what` must differ. The id cases bracket the 64-bit range:
// 18446744073709551615 is accepted and one more is refused. Only plain JSON whitespace may follow
// the array, and any duplicate key in a record refuses the body, even a duplicate with the same
// value. Unknown keys are skipped, but their values must still be valid JSON.
INSTANTIATE_TEST_SUITE_P(
    Table, ReleaseReader,
    ::testing::Values(
        ReaderCase{"empty array", "[]", true},
        ReaderCase{"empty body", "", false},
        ReaderCase{"whitespace only", " \t\r\n", false},
        ReaderCase{"byte-order mark", "\xEF\xBB\xBF[]", false},
        ReaderCase{"trailing whitespace", "[" + release() + "] \t\r\n", true},
        ReaderCase{"form feed after", "[]\f", false},
        ReaderCase{"no-break space before", "\xC2\xA0[]", false},
        ReaderCase{"second array", "[][]", false},
        ReaderCase{"trailing byte", "[]x", false},
        ReaderCase{"object body", R"({"message":"Not Found"})", false},
        ReaderCase{"string body", R"("x")", false},
        ReaderCase{"unknown keys of every kind and depth",
                   "[" + release("1", R"("a":{"b":[1,{"c":null}],"d":"e"},"f":-1.5e3,"g":null,"h":[[[[]]]],"a":true,)") + "]", true},
        ReaderCase{"name null", R"([{"tag_name":"v","name":null,"prerelease":false,"id":1,"assets":[]}])", false},
        ReaderCase{"url null", R"([{"tag_name":"v","name":"n","prerelease":false,"id":1,"assets":[{"browser_download_url":null,"name":"a"}]}])", false},
        ReaderCase{"id missing", R"([{"tag_name":"v","name":"n","prerelease":false,"assets":[]}])", false},
        ReaderCase{"id twice, same value", "[" + release("1", R"("id":1,)") + "]", false},
        ReaderCase{"asset name twice", R"([{"tag_name":"v","name":"n","prerelease":false,"id":1,"assets":[{"browser_download_url":"u","name":"a","name":"a"}]}])", false},
        ReaderCase{"id 2^64-1", "[" + release("18446744073709551615") + "]", true},
        ReaderCase{"id 2^64", "[" + release("18446744073709551616") + "]", false},
        ReaderCase{"id -1", "[" + release("-1") + "]", false},
        ReaderCase{"id minus zero", "[" + release("-0") + "]", false},
        ReaderCase{"id 1.0", "[" + release("1.0") + "]", false},
        ReaderCase{"id 1e3", "[" + release("1e3") + "]", false},
        ReaderCase{"id in quotes", "[" + release("\"1\"") + "]", false},
        ReaderCase{"id with leading zero", "[" + release("01") + "]", false},
        ReaderCase{"id with plus", "[" + release("+1") + "]", false},
        ReaderCase{"prerelease as string", R"([{"tag_name":"v","name":"n","prerelease":"false","id":1,"assets":[]}])", false},
        ReaderCase{"prerelease as 0", R"([{"tag_name":"v","name":"n","prerelease":0,"id":1,"assets":[]}])", false},
        ReaderCase{"assets empty", R"([{"tag_name":"v","name":"n","prerelease":false,"id":1,"assets":[]}])", true},
        ReaderCase{"assets null", R"([{"tag_name":"v","name":"n","prerelease":false,"id":1,"assets":null}])", false},
        ReaderCase{"assets object", R"([{"tag_name":"v","name":"n","prerelease":false,"id":1,"assets":{}}])", false},
        ReaderCase{"key differs in case", R"([{"Tag_name":"v","name":"n","prerelease":false,"id":1,"assets":[]}])", false},
        ReaderCase{"array form", "[" + kArrayRelease + "]", true},
        ReaderCase{"array form, four elements", R"([["v1","n",true,7]])", false},
        ReaderCase{"array form, sixth element", R"([["v1","n",true,7,[],"x"]])", false},
        ReaderCase{"array form, trailing comma", R"([["v1","n",true,7,[],]])", false},
        ReaderCase{"array form, wrong order", R"([["v1","n",7,true,[]]])", false},
        ReaderCase{"asset with three elements", R"([["v1","n",true,7,[["u","a","x"]]]])", false},
        ReaderCase{"trailing comma in list", "[" + release() + ",]", false},
        ReaderCase{"release not a record", "[1]", false},
        ReaderCase{"unclosed list", "[" + release(), false},
        ReaderCase{"comment", "[/* x */]", false},
        ReaderCase{"True in capitals", R"([{"tag_name":"v","name":"n","prerelease":True,"id":1,"assets":[]}])", false},
        ReaderCase{"raw control byte in a string", "[{\"tag_name\":\"a\tb\",\"name\":\"n\",\"prerelease\":false,\"id\":1,\"assets\":[]}]", false},
        ReaderCase{"undefined escape", R"([{"tag_name":"\q","name":"n","prerelease":false,"id":1,"assets":[]}])", false},
        ReaderCase{"lone surrogate escape", R"([{"tag_name":"\ud800","name":"n","prerelease":false,"id":1,"assets":[]}])", false},
        ReaderCase{"invalid UTF-8 in a field", "[{\"tag_name\":\"\xC3\",\"name\":\"n\",\"prerelease\":false,\"id\":1,\"assets\":[]}]", false},
        ReaderCase{"bad literal in skipped value", "[" + release("1", R"("x":nul,)") + "]", false},
        ReaderCase{"NUL byte", std::string("[]\0", 3), false}),
    [](const auto& info) { return testing::case_name(info.param.what); });

// The object lists its members in reverse order, so this also shows that key order does not
// matter.
TEST(ReleaseReaderValues, ObjectAndArrayFormsReadAlike) {
  auto from_object = parse_release_list(
      R"([{"assets":[{"name":"a","browser_download_url":"u"}],"id":7,"prerelease":true,"name":"n","tag_name":"v1"}])");
  auto from_array = parse_release_list("[" + kArrayRelease + "]");
  // Both results go through the same checks, so any field that differs between the forms fails.
  for (auto* result : {&from_object, &from_array}) {
    const auto& list = std::get<std::vector<Release>>(*result);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].tag_name, "v1");
    EXPECT_EQ(list[0].name, "n");
    EXPECT_TRUE(list[0].prerelease);
    EXPECT_EQ(list[0].id, 7u);
    ASSERT_EQ(list[0].assets.size(), 1u);
    EXPECT_EQ(list[0].assets[0].browser_download_url, "u");
    EXPECT_EQ(list[0].assets[0].name, "a");
  }
}

TEST(ReleaseReaderValues, EscapesResolveAndOrderIsKept) {
  auto result = parse_release_list(
      R"([{"tag_name":"v\u00e9\n","name":"","prerelease":false,"id":0,"assets":[]},)" + kArrayRelease + "]");
  const auto& list = std::get<std::vector<Release>>(result);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].tag_name, "v\xC3\xA9\n");
  EXPECT_EQ(list[1].id, 7u);
}

// The first body is 5001 good releases. The second ends with a release that has no `id`, and the
// whole list must be refused rather than cut short.
TEST(ReleaseReaderValues, OneBadReleaseAtTheEndFailsALongList) {
  std::string body = "[";
  for (int i = 0; i < 5000; ++i) body += release(std::to_string(i)) + ",";
  EXPECT_TRUE(std::holds_alternative<std::vector<Release>>(parse_release_list(body + release() + "]")));
  // This appends to the 5000 releases and trailing comma built above, not to the first body.
  body += R"({"tag_name":"v","name":"n","prerelease":false,"assets":[]}])";
  EXPECT_TRUE(std::holds_alternative<ReleaseParseError>(parse_release_list(body)));
}

TEST(ReleaseReaderValues, DeepNestingUnderAnUnknownKeyIsSkipped) {
  // 100000 nested arrays sit under the unknown key "deep", so they are skipped and the release
  // around them is still accepted.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  auto result = parse_release_list("[" + release("1", "\"deep\":" + deep + ",") + "]");
  EXPECT_TRUE(std::holds_alternative<std::vector<Release>>(result));
  // And a body that never closes its nesting fails without harm.
  EXPECT_TRUE(std::holds_alternative<ReleaseParseError>(parse_release_list(std::string(200000, '['))));
}

}  // namespace
}  // namespace lanvora::services
