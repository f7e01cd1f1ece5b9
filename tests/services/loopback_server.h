#pragma once
#include <cctype>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/log.h"

namespace lanvora::services::testing {

// The loopback HTTP server of loopback_server.py (plain and TLS on 127.0.0.1), started once per
// test program and driven over its stdin/stdout.
class LoopbackServer {
 public:
  static LoopbackServer& get();

  std::string http_url(const std::string& path = "") const;
  std::string https_url(const std::string& path = "") const;
  const std::string& ca_file() const { return ca_file_; }

  // Serves `route` (the script's route fields) at `path`.
  void route(const std::string& path, nlohmann::json route);
  // Requests seen since the last clear: [{"path", "headers": [[name, value]...], "tls"}].
  nlohmann::json requests();
  void clear();
  // Writes a deflated zip with Python's zipfile: entries [{"name", "data_hex", "mode"}].
  void make_zip(const std::string& out, const nlohmann::json& entries);

 private:
  LoopbackServer();
  std::string command(const nlohmann::json& cmd);

  std::mutex mutex_;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  int http_port_ = 0;
  int https_port_ = 0;
  std::string ca_file_;
};

// The value of a header of a recorded request, "" when absent.
std::string request_header(const nlohmann::json& request, const std::string& name);

// Error records written while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> app_errors() const;

 private:
  int id_;
  mutable std::mutex mutex_;
  std::vector<framework::log::Record> records_;
};

std::string hex(std::string_view bytes);

// The name of a table case: its `what` with every character but letters and digits as "_".
inline std::string case_name(const char* what) {
  std::string name;
  for (const char* c = what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

}  // namespace lanvora::services::testing
