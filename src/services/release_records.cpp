/*
 * Parses a releases API body into Release records in one streaming pass, using nlohmann's SAX
 * interface. parse_release_list rejects a body that starts with a 0xEF byte or holds a NUL byte,
 * then passes the bytes through CountingIter to ReleaseSax, and CountingIter records how far the
 * lexer has moved. ReleaseSax keeps a stack of frames for the list, each release or asset in
 * object or array form, and each asset list. It fills the last release and asset as values arrive
 * and stops at the first broken rule, keeping only the first fault. place appends a line and
 * column to that fault unless the lexer's message already has a position.
 */
#include "services/release_records.h"

#include <array>
#include <iterator>
#include <optional>

#include <nlohmann/json.hpp>

namespace lanvora::services {
namespace {

using json = nlohmann::json;

// Walks the body byte by byte for the JSON lexer and remembers how far it got, so that a record
// rule broken inside a well-formed body can still name its place.
class CountingIter {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIter() = default;
  // Only the begin iterator is given seen; the end iterator gets null and never writes the count.
  CountingIter(const char* p, const char* base, std::size_t* seen) : p_(p), base_(base), seen_(seen) {}
  reference operator*() const { return *p_; }
  CountingIter& operator++() {
    ++p_;
    // seen is the number of bytes passed so far, which place later turns into a line and column.
    if (seen_) *seen_ = static_cast<std::size_t>(p_ - base_);
    return *this;
  }
  CountingIter operator++(int) {
    auto old = *this;
    ++*this;
    return old;
  }
  bool operator==(const CountingIter& o) const { return p_ == o.p_; }

 private:
  const char* p_ = nullptr;
  const char* base_ = nullptr;
  std::size_t* seen_ = nullptr;
};

enum class Field { TagName, Name, Prerelease, Id, Assets, Url };

// This order is also the element order of a release in array form: ["v1", "Name", false, 7, [...]]
// fills tag_name, name, prerelease, id and assets in turn. Index i is also bit i of Frame::seen.
constexpr std::array<Field, 5> kReleaseFields = {Field::TagName, Field::Name, Field::Prerelease, Field::Id, Field::Assets};
// An asset in array form is [url, name].
constexpr std::array<Field, 2> kAssetFields = {Field::Url, Field::Name};

const char* field_name(Field f) {
  switch (f) {
    case Field::TagName: return "tag_name";
    case Field::Name: return "name";
    case Field::Prerelease: return "prerelease";
    case Field::Id: return "id";
    case Field::Assets: return "assets";
    case Field::Url: return "browser_download_url";
  }
  return "";
}

// SAX handler: a stack of frames, one per open array or record. Values under keys that name no
// field are skipped with a depth counter, so nesting costs no recursion.
class ReleaseSax {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  std::vector<Release> releases;
  std::optional<std::string> fault;
  bool done = false;

  // Each scalar callback passes either a Value, which store may accept, or a text naming a kind
  // that no field accepts; both first check whether the value is skipped.
  bool null() { return scalar("null"); }
  bool boolean(bool v) { return scalar(Value{v}); }
  // nlohmann reports non-negative integers through number_unsigned, so only negative ones arrive
  // here: "id": -1 fails with "invalid value for `id`: a negative number".
  bool number_integer(number_integer_t) { return scalar("a negative number"); }
  bool number_unsigned(number_unsigned_t v) { return scalar(Value{v}); }
  bool number_float(number_float_t, const string_t&) { return scalar("a number with fraction or exponent"); }
  bool string(string_t& v) { return scalar(Value{std::move(v)}); }
  bool binary(binary_t&) { return fail("unexpected binary value"); }

  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  // Outside skipped values, keys occur only in release or asset records, the only objects that get
  // frames. A known key sets its bit and becomes pending, and a repeat such as two "name" keys in
  // one asset fails. Any other key marks its value, of whatever kind, to be skipped.
  bool key(string_t& k) {
    if (skip_depth_ > 0) return true;
    Frame& f = frames_.back();
    const auto* fields = f.kind == Kind::ReleaseObj ? &kReleaseFields[0] : &kAssetFields[0];
    std::size_t count = f.kind == Kind::ReleaseObj ? kReleaseFields.size() : kAssetFields.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (k == field_name(fields[i])) {
        if (f.seen & (1u << i)) return fail("duplicate field `" + k + "`");
        f.seen |= 1u << i;
        f.pending = fields[i];
        return true;
      }
    }
    f.pending.reset();
    skip_next_ = true;
    return true;
  }

  // A fault the handler already set is kept, so the first broken rule is the one reported.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    if (!fault) fault = ex.what();
    return false;
  }

 private:
  enum class Kind { ReleaseList, ReleaseObj, ReleaseArr, AssetList, AssetObj, AssetArr };
  struct Frame {
    Kind kind;
    unsigned seen = 0;             // object form: bit per field read
    std::size_t next = 0;          // array form: index of the next field
    std::optional<Field> pending;  // object form: field whose value comes next
  };
  struct Value {
    std::variant<bool, std::uint64_t, std::string> v;
  };

  // Always returns false, so callers can return its result to stop the lexer.
  bool fail(std::string what) {
    if (!fault) fault = std::move(what);
    return false;
  }

  bool skipping() const { return skip_depth_ > 0; }

  // The field that the next value of the innermost record belongs to; nothing for the element
  // of a list, or when the value is skipped.
  std::optional<Field> expected(bool* extra) {
    *extra = false;
    // In object form the pending field is consumed, so no second value can reuse it. In array form
    // next advances, and a sixth release element sets extra.
    Frame& f = frames_.back();
    switch (f.kind) {
      case Kind::ReleaseObj:
      case Kind::AssetObj: {
        auto p = f.pending;
        f.pending.reset();
        return p;
      }
      case Kind::ReleaseArr:
        if (f.next >= kReleaseFields.size()) { *extra = true; return std::nullopt; }
        return kReleaseFields[f.next++];
      case Kind::AssetArr:
        if (f.next >= kAssetFields.size()) { *extra = true; return std::nullopt; }
        return kAssetFields[f.next++];
      default:
        return std::nullopt;
    }
  }

  // The record being read: records are appended when they open, so it is always the last one.
  Release& release() { return releases.back(); }

  // Finds the field the next scalar fills: false after a failure; true without a field when the
  // value is skipped.
  bool target(std::optional<Field>& field) {
    field.reset();
    // Skipping is checked before the frame kind, so a skipped value is accepted anywhere.
    if (skipping()) return true;
    if (skip_next_) {
      skip_next_ = false;
      return true;
    }
    // A scalar at the top level, before any array has opened, ends here.
    if (frames_.empty()) return fail("expected an array of releases");
    Kind k = frames_.back().kind;
    // A bare scalar directly inside the release list or an asset list, such as [1], is not a
    // record.
    if (k == Kind::ReleaseList || k == Kind::AssetList) return fail("expected a record");
    bool extra = false;
    field = expected(&extra);
    if (extra) return fail("too many elements in record");
    if (!field) return fail("unexpected value");
    return true;
  }

  bool scalar(Value value) {
    std::optional<Field> field;
    if (!target(field)) return false;
    // A value with no field was skipped and is dropped.
    return !field || store(*field, std::move(value.v));
  }

  // A value that no field accepts.
  bool scalar(const char* what) {
    std::optional<Field> field;
    if (!target(field)) return false;
    return !field || fail(std::string("invalid value for `") + field_name(*field) + "`: " + what);
  }

  // Strings go to the asset being read when the innermost frame is an asset record, otherwise to
  // the release. A scalar for "assets" is always rejected, since that field must open an array.
  bool store(Field field, std::variant<bool, std::uint64_t, std::string> v) {
    auto bad = [&](const char* expected) {
      return fail(std::string("invalid value for `") + field_name(field) + "`: expected " + expected);
    };
    switch (field) {
      case Field::TagName:
      case Field::Name:
      case Field::Url: {
        auto* s = std::get_if<std::string>(&v);
        if (!s) return bad("a string");
        Kind k = frames_.back().kind;
        if (k == Kind::AssetObj || k == Kind::AssetArr) {
          Asset& a = releases.back().assets.back();
          (field == Field::Url ? a.browser_download_url : a.name) = std::move(*s);
        } else {
          Release& r = release();
          (field == Field::TagName ? r.tag_name : r.name) = std::move(*s);
        }
        return true;
      }
      case Field::Prerelease: {
        auto* b = std::get_if<bool>(&v);
        if (!b) return bad("a boolean");
        release().prerelease = *b;
        return true;
      }
      case Field::Id: {
        auto* n = std::get_if<std::uint64_t>(&v);
        if (!n) return bad("an unsigned 64-bit integer");
        release().id = *n;
        return true;
      }
      case Field::Assets:
        return bad("an array of assets");
    }
    return false;
  }

  // The outer array becomes the release list, and its elements become release frames that append a
  // Release. Elements of an asset list append an Asset, and an array under the assets field
  // becomes an asset list. A container skipped by key starts the depth at 1, so its own close
  // brings it back to 0.
  bool open(bool object) {
    if (skipping()) {
      ++skip_depth_;
      return true;
    }
    if (skip_next_) {
      skip_next_ = false;
      skip_depth_ = 1;
      return true;
    }
    // done is set once the release list closes.
    if (done) return fail("unexpected value after the releases");
    if (frames_.empty()) {
      if (object) return fail("expected an array of releases");
      frames_.push_back(Frame{Kind::ReleaseList, 0, 0, std::nullopt});
      return true;
    }
    Kind k = frames_.back().kind;
    if (k == Kind::ReleaseList) {
      releases.emplace_back();
      frames_.push_back(Frame{object ? Kind::ReleaseObj : Kind::ReleaseArr, 0, 0, std::nullopt});
      return true;
    }
    if (k == Kind::AssetList) {
      releases.back().assets.emplace_back();
      frames_.push_back(Frame{object ? Kind::AssetObj : Kind::AssetArr, 0, 0, std::nullopt});
      return true;
    }
    bool extra = false;
    auto field = expected(&extra);
    if (extra) return fail("too many elements in record");
    if (!field) return fail("unexpected value");
    if (*field != Field::Assets || object)
      return fail(std::string("invalid value for `") + field_name(*field) + "`");
    frames_.push_back(Frame{Kind::AssetList, 0, 0, std::nullopt});
    return true;
  }

  // A record in object form must have every field's bit set, and one in array form must have
  // reached its last element: a release array of four elements fails with "too few elements in
  // release".
  bool close() {
    if (skipping()) {
      --skip_depth_;
      return true;
    }
    Frame f = frames_.back();
    frames_.pop_back();
    switch (f.kind) {
      case Kind::ReleaseObj:
      case Kind::AssetObj: {
        const auto* fields = f.kind == Kind::ReleaseObj ? &kReleaseFields[0] : &kAssetFields[0];
        std::size_t count = f.kind == Kind::ReleaseObj ? kReleaseFields.size() : kAssetFields.size();
        for (std::size_t i = 0; i < count; ++i)
          if (!(f.seen & (1u << i))) return fail(std::string("missing field `") + field_name(fields[i]) + "`");
        return true;
      }
      case Kind::ReleaseArr:
        if (f.next < kReleaseFields.size()) return fail("too few elements in release");
        return true;
      case Kind::AssetArr:
        if (f.next < kAssetFields.size()) return fail("too few elements in asset");
        return true;
      case Kind::ReleaseList:
        done = true;
        return true;
      case Kind::AssetList:
        return true;
    }
    return true;
  }

  std::vector<Frame> frames_;
  // Number of skipped containers still open.
  std::size_t skip_depth_ = 0;
  // Set by an unknown key; the next value, scalar or container, is skipped.
  bool skip_next_ = false;
};

std::string place(std::string_view body, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < body.size(); ++i) {
    if (body[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace

std::variant<std::vector<Release>, ReleaseParseError> parse_release_list(std::string_view body) {
  // The JSON lexer would pass over a byte-order mark; the answer must not begin with one.
  if (!body.empty() && static_cast<unsigned char>(body[0]) == 0xEF)
    return ReleaseParseError{"byte-order mark before the releases" + place(body, 0)};
  // The lexer takes a NUL byte for the end of the input; no JSON text can hold one.
  if (auto nul = body.find('\0'); nul != std::string_view::npos)
    return ReleaseParseError{"NUL byte in the answer" + place(body, nul)};
  ReleaseSax sax;
  std::size_t seen = 0;
  // The begin iterator reports into seen as the lexer advances; the end iterator only marks where
  // the body stops.
  CountingIter first(body.data(), body.data(), &seen);
  CountingIter last(body.data() + body.size(), body.data(), nullptr);
  // In strict mode the lexer also rejects anything but white space after the top-level value, and
  // comments are not accepted.
  bool ok = json::sax_parse(first, last, &sax, json::input_format_t::json, /*strict=*/true,
                            /*ignore_comments=*/false);
  if (!ok || !sax.done) {
    // Without a recorded fault, the reported text is "incomplete answer".
    std::string what = sax.fault.value_or("incomplete answer");
    // The lexer's own messages carry their place already.
    if (what.rfind("[json.exception", 0) != 0) what += place(body, seen);
    return ReleaseParseError{std::move(what)};
  }
  return std::move(sax.releases);
}

}  // namespace lanvora::services
