// Download and installation of a core release zip, with the cache of downloaded zips.
#include <cerrno>
#include <mutex>
#include <set>

#include "core_control/app_log.h"
#include "core_control/exe_paths.h"
#include "platform/console.h"
#include "platform/exe_path.h"
#include "platform/files.h"
#include "platform/path_constants.h"
#include "services/http_client.h"
#include "services/service_commands.h"
#include "services/zip/extract_core_zip.h"
#include "util/fd_io.h"

namespace lanvora::services {
namespace {

// A plain file name: not empty, not "." or "..", no separator, drive colon, NUL or control
// character, so it can only name an entry directly inside the product and cache folders.
bool is_plain_file_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

// File names whose download runs now. Two runs on one name would delete and rewrite each
// other's download file, so a second one is refused.
std::mutex g_running_mutex;
std::set<std::string> g_running;

class RunningName {
 public:
  explicit RunningName(std::string name) : name_(std::move(name)) {
    std::lock_guard lock(g_running_mutex);
    claimed_ = g_running.insert(name_).second;
  }
  ~RunningName() {
    if (!claimed_) return;
    std::lock_guard lock(g_running_mutex);
    g_running.erase(name_);
  }
  bool claimed() const { return claimed_; }

 private:
  std::string name_;
  bool claimed_ = false;
};

}  // namespace

std::optional<std::string> download_lanvora_zip(framework::AppHandle app, std::string download_url,
                                                std::string file_name) {
  if (!is_plain_file_name(file_name)) return "invalid file name";
  RunningName running(file_name);
  if (!running.claimed()) return "a download of " + file_name + " is already running";

  const auto cache_folder = core_control::exe_dir_path(platform::kCacheFolderSuffix);
  if (!cache_folder) return "failed to get current exe path";
  const std::string cached_zip = *cache_folder + platform::kPathSeparator + file_name;
  if (platform::path_exists(cached_zip)) return extract_core_zip(cached_zip);

  // The body's stages run inside the transfer's callbacks: the head is seen before any byte.
  std::optional<std::string> early_end;
  bool write_failed = false;
  std::string download_file;
  util::UniqueFd file;
  std::uint64_t total = 0;
  http::StreamHandler handler{
      [&](const http::ResponseHead& head) {
        // A refusal's body (an error page) is no release: nothing is written for it.
        if (!http::is_success_status(head.status)) {
          early_end = http::status_text(head.status);
          return false;
        }
        const auto product_folder = core_control::exe_dir_path(platform::kProductFolderSuffix);
        if (!product_folder) {
          early_end = "failed to get current exe path";
          return false;
        }
        if (!platform::path_exists(*product_folder)) {
          if (auto err = platform::create_folders(*product_folder, 0755)) {
            early_end = "couldn't create " + *product_folder + ": " + *err;
            return false;
          }
        }
        download_file = *product_folder + platform::kPathSeparator + file_name;
        platform::console_line("download lanvora to " + download_file);
        if (platform::path_exists(download_file)) {
          if (platform::remove_file(download_file) == 0) {
            platform::console_line("删除上次下载的Zip文件成功");
          } else {
            app_error("删除上次下载Zip的文件失败");
          }
        }
        file = platform::create_file(download_file, 0644);
        if (!file.valid()) {
          early_end = "couldn't create " + platform::os_error_text(errno);
          return false;
        }
        auto length = head.content_length();
        if (!length) {
          early_end = "the answer announces no length for " + download_file;
          return false;
        }
        total = *length;
        return true;
      },
      [&](std::string_view chunk) {
        if (const int e = util::write_all(file.get(), chunk)) {
          const std::string err = platform::os_error_text(e);
          app_error("error to write file: " + err);
          app.emit("download_core_progress_error", err);
          write_failed = true;
          return false;
        }
        app.emit("download_core_progress", nlohmann::json::array({static_cast<std::uint64_t>(chunk.size()), total}));
        return true;
      },
  };
  auto failure = http::get_stream(download_url, {}, handler);
  if (early_end) return early_end;
  if (write_failed) return std::nullopt;  // reported by its event; the partial file stays
  if (failure) {
    if (failure->stage == http::FailureStage::Send) return "error to download lanvora url";
    return failure->description;
  }

  platform::console_line("下载完成");
  if (auto err = extract_core_zip(download_file)) return err;
  if (!platform::path_exists(*cache_folder)) {
    if (auto err = platform::create_folders(*cache_folder, 0755)) return "couldn't create " + *cache_folder + ": " + *err;
  }
  if (platform::rename_path(download_file, cached_zip) != 0) {
    app_error("保存zip文件失败");
  } else {
    platform::console_line("保存zip文件至lanvora/cache成功");
  }
  return std::nullopt;
}

}  // namespace lanvora::services
