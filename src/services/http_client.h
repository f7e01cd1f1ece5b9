#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lanvora::services::http {

struct Header {
  std::string name;
  std::string value;
};

// The head of the final response (after redirects).
struct ResponseHead {
  long status = 0;
  std::string url;  // the URL that gave this response
  std::vector<Header> headers;

  // First header of the name (letter case ignored).
  std::optional<std::string> header(std::string_view name) const;
  // The announced body length; nothing when absent, unreadable or overridden by a transfer coding.
  std::optional<std::uint64_t> content_length() const;
};

enum class FailureStage {
  Send,  // no final response head arrived (connection, TLS, redirects, bad URL)
  Body,  // the head arrived but the body could not be read to its end
};

struct Failure {
  FailureStage stage;
  std::string description;  // one line
};

struct StreamHandler {
  // Called once with the final response's head, before any of its body. False stops the transfer.
  std::function<bool(const ResponseHead&)> on_head;
  // Called with each piece of the body, in order. False stops the transfer.
  std::function<bool(std::string_view)> on_data;
};

// One GET on a client of its own, blocking the calling thread. Certificate checks are always on;
// up to 10 redirects are followed, to http and https only; a connection that cannot be made in
// 30 s or a transfer that stalls for 60 s fails. Answers nothing when the transfer ran to its
// end or a handler stopped it.
std::optional<Failure> get_stream(const std::string& url, const std::vector<Header>& headers,
                                  const StreamHandler& handler);

struct Response {
  ResponseHead head;
  std::string body;
};

// One GET with the whole body read into memory.
std::variant<Response, Failure> get(const std::string& url, const std::vector<Header>& headers);

// The URL Standard's reading of an http or https URL: surrounding C0 controls and spaces and
// every tab and line break dropped, any run of slashes and backslashes after the scheme taken as
// "//", backslashes in the host and path taken as slashes, and the path, query and fragment
// percent-encoded by the standard's sets (blanks, controls, non-ASCII bytes, quotes, angle
// brackets...; a "%" stays as it is). Other URLs come back as they were.
std::string normalize_url(std::string_view url);

// Whether a status says the request succeeded (2xx).
inline bool is_success_status(long code) { return code >= 200 && code <= 299; }

// "404 Not Found"; "599 <unknown status code>" for a code without a registered reason phrase.
std::string status_text(long code);

}  // namespace lanvora::services::http
