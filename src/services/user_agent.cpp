/*
 * Builds random browser User-Agent strings from a pool of five templates. random_user_agent draws
 * a template index and three version numbers from a per-thread Mersenne Twister, then hands them
 * to user_agent_from_draws, which puts "a.b.c" in place of each {version} in the chosen template.
 */
#include "services/user_agent.h"

#include <array>
#include <random>
#include <string_view>

namespace lanvora::services {
namespace {

constexpr std::array<std::string_view, kUserAgentTemplateCount> kTemplates = {
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/{version} Safari/537.36",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/{version} Safari/605.1.15",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 14_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/{version} Mobile/15E148 Safari/604.1",
    "Mozilla/5.0 (Linux; Android 10; SM-G973F) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/{version} Mobile Safari/537.36",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:{version}) Gecko/20100101 Firefox/{version}",
};
constexpr std::string_view kPlaceholder = "{version}";

// Seeded once per thread, on first use, from eight random_device words; no thread shares another's
// engine, so no lock is needed.
std::mt19937_64& thread_engine() {
  thread_local std::mt19937_64 engine = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  return engine;
}

// Uniform over [low, high).
template <typename T>
T draw(T low, T high) {
  // uniform_int_distribution is not defined for 8-bit types: draw wider and narrow.
  std::uniform_int_distribution<std::uint64_t> dist(low, static_cast<std::uint64_t>(high) - 1);
  // Needs low < high: draw<std::uint8_t>(70, 90) yields 70..89 and never 90.
  return static_cast<T>(dist(thread_engine()));
}

}  // namespace

std::string user_agent_from_draws(std::uint64_t index, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  // at() throws std::out_of_range for an index of 5 or more instead of reading past the pool.
  const std::string_view tmpl = kTemplates.at(index);
  const std::string version = std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
  std::string out;
  out.reserve(tmpl.size());
  std::size_t pos = 0;
  // Replaces every placeholder: draws (4, 75, 3, 1) fill both in the last template, giving
  // "rv:75.3.1) Gecko/20100101 Firefox/75.3.1".
  for (std::size_t hit; (hit = tmpl.find(kPlaceholder, pos)) != std::string_view::npos; pos = hit + kPlaceholder.size()) {
    out.append(tmpl.substr(pos, hit - pos));
    out.append(version);
  }
  out.append(tmpl.substr(pos));
  return out;
}

std::string random_user_agent() {
  // Always all four draws, in this order, whichever template comes out.
  const auto index = draw<std::uint64_t>(0, kUserAgentTemplateCount);
  const auto a = draw<std::uint8_t>(70, 90);
  const auto b = draw<std::uint8_t>(0, 10);
  const auto c = draw<std::uint8_t>(0, 10);
  return user_agent_from_draws(index, a, b, c);
}

}  // namespace lanvora::services
