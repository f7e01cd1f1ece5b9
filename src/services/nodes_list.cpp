// One page of the public node list, handed to the interface as text.
#include <string>

#include "core_control/app_log.h"
#include "services/http_client.h"
#include "services/service_commands.h"
#include "services/service_settings.h"
#include "util/text_encoding.h"
#include "services/user_agent.h"

namespace lanvora::services {
namespace {

// Every error string returned below starts with this marker, followed by the failure's text.
constexpr const char* kNodesErrorMarker = "_LanvoraGameFetchNodesError_: ";

}  // namespace

std::string fetch_nodes_list(std::uint64_t page, std::uint64_t limit) {
  const std::string url =
      nodes_api_base() + "/api/nodes?page=" + std::to_string(page) + "&per_page=" + std::to_string(limit);
  std::optional<std::string> status_failure;
  std::optional<std::string> content_type;
  std::string body;
  http::StreamHandler handler{
      [&](const http::ResponseHead& head) {
        // A non-2xx status stops the transfer before any body. get_stream then returns nothing, so
        // status_failure is checked first.
        if (!http::is_success_status(head.status)) {
          // The body of a failed answer is not read.
          status_failure = http::status_text(head.status);
          return false;
        }
        // Remembered so the body can be decoded by the encoding the answer names.
        content_type = head.header("content-type");
        return true;
      },
      [&](std::string_view piece) {
        body.append(piece);
        return true;
      },
  };
  auto failure = http::get_stream(url, {{"User-Agent", random_user_agent()}}, handler);
  if (status_failure) {
    app_error("HTTP request failed with status: " + *status_failure);
    return std::string(kNodesErrorMarker) + "HTTP request failed with status: " + *status_failure;
  }
  if (failure) {
    // The log wording tells whether the request failed before a head arrived or while the body was
    // being read.
    app_error((failure->stage == http::FailureStage::Send ? "Failed to fetch nodes list: " : "Failed to get response text: ") +
              failure->description);
    return kNodesErrorMarker + failure->description;
  }
  // A successful answer is the body decoded by the encoding that body_encoding derives from
  // content_type.
  return util::decode_text(body, util::body_encoding(content_type));
}

}  // namespace lanvora::services
