/*
 * Runs blocking HTTP GETs through libcurl and hands the final response to a pair of callbacks,
 * following redirects itself so that redirect heads and bodies never reach the caller. get_stream
 * sets up one curl handle, then calls curl_easy_perform once per hop. During each perform,
 * on_header and on_body share a Transfer record that tracks the head being read, whether it is a
 * redirect and whether a handler stopped. get gathers a whole body in memory on top of get_stream,
 * normalize_url rewrites http and https URLs before the first request, and ResponseHead's look-ups
 * and status_text read the result.
 */
#include "services/http_client.h"

#include <algorithm>
#include <mutex>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "services/service_settings.h"
#include "util/ascii.h"

namespace lanvora::services::http {
namespace {

// With the first request counted as hop 0, get_stream performs at most 11 requests, so ten
// redirects are followed and an eleventh redirect fails.
constexpr int kMaxRedirects = 10;
constexpr long kConnectTimeoutSeconds = 30;
// Paired with a low-speed limit of 1 byte per second: a transfer that moves less than that for 60
// seconds in a row is aborted.
constexpr long kStallSeconds = 60;

// curl_global_init must not run from several threads at once, so call_once runs it a single time,
// before the first handle is built.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Optional white space around a header's name and value, with the line end.
std::string_view trim_ows(std::string_view s) { return util::trim(s, " \t\r\n"); }

// 300, 304 and 305 are not in the list, so such answers reach the caller as final responses.
bool is_redirect_status(long code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

bool is_web_scheme(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  auto scheme = url.substr(0, colon);
  return util::ascii_iequals(scheme, "http") || util::ascii_iequals(scheme, "https");
}

// The URL Standard's percent-encode sets beyond the C0 controls and every non-ASCII byte.
constexpr std::string_view kFragmentSet = " \"<>`";
constexpr std::string_view kQuerySet = " \"#<>'";  // the set of special schemes' queries
constexpr std::string_view kPathSet = " \"#<>?`{}";

// Each byte below 0x20, above 0x7E or in set becomes "%" and two uppercase hex digits, so a space
// gives "%20" and the byte 0xC3 gives "%C3"; every other byte, "%" included, is copied unchanged.
std::string percent_encode(std::string_view part, std::string_view set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(part.size());
  for (char c : part) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b > 0x7E || set.find(static_cast<char>(b)) != std::string_view::npos) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

// Adds the test CA file to the roots curl has already loaded, so the system's roots still count.
CURLcode add_extra_ca(CURL*, void* ssl_ctx, void* path) {
  // curl calls this with the connection's SSL context before the handshake; a missing store or an
  // unreadable file fails the perform, which get_stream reports as a Send failure because no head
  // arrived.
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  if (store == nullptr || X509_STORE_load_file(store, static_cast<const char*>(path)) != 1)
    return CURLE_SSL_CACERT_BADFILE;
  return CURLE_OK;
}

// Lives across all hops of one get_stream call; next_response clears only the per-response part,
// so head_delivered and stopped stay set once set.
struct Transfer {
  CURL* curl = nullptr;
  const StreamHandler* handler = nullptr;
  std::vector<Header> headers;  // of the response being read
  // Only the first Location header of a response is kept.
  std::optional<std::string> location;
  bool redirect = false;       // the current response is a redirect whose body is dropped
  bool head_delivered = false;
  bool stopped = false;        // a handler asked to stop

  void next_response() {
    headers.clear();
    location.reset();
    redirect = false;
  }
};

// curl calls this once per header line, status line and closing blank line included, for every
// response of the perform. Example: "HTTP/1.1 100 Continue", blank, "HTTP/1.1 200 OK", fields,
// blank: the first blank sees code 100 and resets, and the second hands a 200 head to on_head.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t.head_delivered) return n;  // trailer fields of the final response
  std::string_view line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    t.next_response();
    return n;
  }
  // By the blank line curl already knows this response's status, so it is read from curl rather
  // than parsed from the status line.
  if (trim_ows(line).empty()) {
    long code = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 100 && code < 200) {  // an interim response; the real one follows
      t.next_response();
      return n;
    }
    // A redirect status without a usable Location is delivered as a final response.
    if (is_redirect_status(code) && t.location && !t.location->empty()) {
      t.redirect = true;
      return n;
    }
    ResponseHead head;
    head.status = code;
    head.headers = std::move(t.headers);
    if (char* url = nullptr; curl_easy_getinfo(t.curl, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
      head.url = url;
    t.head_delivered = true;
    // Returning 0 makes curl abort the perform with an error code; stopped tells get_stream to
    // treat that as a normal end.
    if (t.handler->on_head && !t.handler->on_head(head)) {
      t.stopped = true;
      return 0;
    }
    return n;
  }
  auto colon = line.find(':');
  // Lines without a colon carry no field and are skipped.
  if (colon == std::string_view::npos) return n;
  Header h{std::string(trim_ows(line.substr(0, colon))), std::string(trim_ows(line.substr(colon + 1)))};
  if (util::ascii_iequals(h.name, "location") && !t.location) t.location = h.value;
  t.headers.push_back(std::move(h));
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Bytes of a redirect body, or any before the final head, are counted as consumed and dropped so
  // curl carries on.
  if (t.redirect || !t.head_delivered) return n;
  if (t.handler->on_data && !t.handler->on_data(std::string_view(data, n))) {
    t.stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

}  // namespace

std::optional<std::string> ResponseHead::header(std::string_view name) const {
  for (const auto& h : headers)
    if (util::ascii_iequals(h.name, name)) return h.value;
  return std::nullopt;
}

// Any Transfer-Encoding header hides the length. The value must be 1 to 20 ASCII digits, with no
// sign or blanks, and fit in 64 bits: "18446744073709551615" passes, while "18446744073709551616"
// fails at its last digit because 1844674407370955161 exceeds (UINT64_MAX - 6) / 10 =
// 1844674407370955160.
std::optional<std::uint64_t> ResponseHead::content_length() const {
  if (header("transfer-encoding")) return std::nullopt;
  auto v = header("content-length");
  if (!v || v->empty() || v->size() > 20) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : *v) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

std::string normalize_url(std::string_view in) {
  while (!in.empty() && static_cast<unsigned char>(in.front()) <= 0x20) in.remove_prefix(1);
  while (!in.empty() && static_cast<unsigned char>(in.back()) <= 0x20) in.remove_suffix(1);
  std::string s;
  s.reserve(in.size());
  for (char c : in)
    if (c != '\t' && c != '\n' && c != '\r') s += c;
  auto colon = s.find(':');
  if (colon == std::string::npos || !is_web_scheme(s)) return s;
  const std::string scheme = util::ascii_lower(std::string_view(s).substr(0, colon));
  std::size_t pos = colon + 1;
  while (pos < s.size() && (s[pos] == '/' || s[pos] == '\\')) ++pos;
  std::string_view rest = std::string_view(s).substr(pos);
  // Host and path end at the query or the fragment; in them a backslash is a slash.
  const auto hash = rest.find('#');
  // The query is searched for only before the fragment, so a "?" after "#" stays in the fragment.
  const auto query = rest.substr(0, hash).find('?');
  const auto path_end = std::min(query, hash);
  std::string host_path(rest.substr(0, path_end));
  std::replace(host_path.begin(), host_path.end(), '\\', '/');
  const auto slash = host_path.find('/');
  std::string out = scheme + "://";
  // Everything before the first slash is the host; with no slash, all of host_path is the host and
  // no path is written.
  out.append(host_path, 0, slash);
  if (slash != std::string::npos) out += percent_encode(std::string_view(host_path).substr(slash), kPathSet);
  if (query != std::string_view::npos)
    out += percent_encode(rest.substr(query, hash == std::string_view::npos ? hash : hash - query), kQuerySet);
  if (hash != std::string_view::npos) out += percent_encode(rest.substr(hash), kFragmentSet);
  return out;
}

std::optional<Failure> get_stream(const std::string& url_in, const std::vector<Header>& headers,
                                  const StreamHandler& handler) {
  global_init();
  // Only the first request uses the normalized URL; later hops use the redirect target exactly as
  // curl reports it.
  std::string url = normalize_url(url_in);
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return Failure{FailureStage::Send, "error building the http client"};
  // Frees the header list and the handle on every return path, after the loop is done with them.
  struct Cleanup {
    CURL* curl;
    curl_slist* list = nullptr;
    ~Cleanup() {
      curl_slist_free_all(list);
      curl_easy_cleanup(curl);
    }
  } cleanup{curl};
  for (const auto& h : headers) cleanup.list = curl_slist_append(cleanup.list, (h.name + ": " + h.value).c_str());

  // Kept for the whole call because add_extra_ca receives a pointer into this string.
  const auto ca_file = extra_ca_file();
  char error[CURL_ERROR_SIZE] = {};
  Transfer t;
  t.curl = curl;
  t.handler = &handler;
  // Keeps curl's timeouts from relying on signals, which matters when several threads run
  // transfers.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);  // followed below, so each head is seen
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 64L * 1024);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cleanup.list);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  if (ca_file) {
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, add_extra_ca);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, const_cast<char*>(ca_file->c_str()));
  }

  // The handle and its options are reused; only the URL changes between hops.
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    t.next_response();
    error[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    const CURLcode rc = curl_easy_perform(curl);
    // Checked before rc, because a handler's stop makes curl return an error code.
    if (t.stopped) return std::nullopt;
    if (rc != CURLE_OK) { 
      // After the final head, an error is a Body failure that carries the error buffer's detail
      // when curl filled it, otherwise curl's generic text for the code.
      if (t.head_delivered) {
        std::string cause = error[0] ? error : curl_easy_strerror(rc);
        return Failure{FailureStage::Body, "error reading response body for url (" + url + "): " + cause};
      }
      return Failure{FailureStage::Send, "error sending request for url (" + url + ")"};
    }
    if (!t.redirect) {
      if (!t.head_delivered) return Failure{FailureStage::Send, "error sending request for url (" + url + ")"};
      return std::nullopt;
    }
    char* next = nullptr;
    // With automatic following off, curl still resolves the Location value against the current URL
    // and reports it here; a target of any other scheme ends the transfer.
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || next == nullptr || !is_web_scheme(next))
      return Failure{FailureStage::Send, "error following redirect for url (" + url + ")"};
    url = next;
  }
  // Reached after 11 responses that were all redirects; url then holds the target that was never
  // requested.
  return Failure{FailureStage::Send, "error following redirect for url (" + url + ")"};
}

// If get_stream fails, even after the head and part of the body arrived, only the Failure is
// returned.
std::variant<Response, Failure> get(const std::string& url, const std::vector<Header>& headers) {
  Response response;
  StreamHandler handler{
      [&](const ResponseHead& head) {
        response.head = head;
        return true;
      },
      [&](std::string_view piece) {
        response.body.append(piece);
        return true;
      },
  };
  if (auto failure = get_stream(url, headers, handler)) return *failure;
  return response;
}

// Linear search over the table: 418 is not in it and gives "418 <unknown status code>".
std::string status_text(long code) {
  static constexpr std::pair<long, const char*> kPhrases[] = {
      {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"},
      {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non-Authoritative Information"},
      {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
      {208, "Already Reported"}, {226, "IM Used"}, {300, "Multiple Choices"}, {301, "Moved Permanently"},
      {302, "Found"}, {303, "See Other"}, {304, "Not Modified"}, {305, "Use Proxy"},
      {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"},
      {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"},
      {405, "Method Not Allowed"}, {406, "Not Acceptable"}, {407, "Proxy Authentication Required"},
      {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"}, {411, "Length Required"},
      {412, "Precondition Failed"}, {413, "Content Too Large"}, {414, "URI Too Long"},
      {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"}, {417, "Expectation Failed"},
      {421, "Misdirected Request"}, {422, "Unprocessable Content"}, {423, "Locked"},
      {424, "Failed Dependency"}, {425, "Too Early"}, {426, "Upgrade Required"},
      {428, "Precondition Required"}, {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"}, {500, "Internal Server Error"}, {501, "Not Implemented"},
      {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"}, {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"},
      {508, "Loop Detected"}, {510, "Not Extended"}, {511, "Network Authentication Required"},
  };
  std::string digits = std::to_string(code);
  for (const auto& [c, phrase] : kPhrases)
    if (c == code) return digits + " " + phrase;
  return digits + " <unknown status code>";
}

}  // namespace lanvora::services::http
