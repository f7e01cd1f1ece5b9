#pragma once
#include <cstdint>
#include <string>

namespace lanvora::services {

inline constexpr int kUserAgentTemplateCount = 5;

// A browser User-Agent text for one request: a random template of the pool with a random
// version a.b.c (a 70..89, b and c 0..9). Advances only the calling thread's generator.
std::string random_user_agent();

// The text for given draws (template index 0..4, version numbers); random_user_agent's last step.
std::string user_agent_from_draws(std::uint64_t index, std::uint8_t a, std::uint8_t b, std::uint8_t c);

}  // namespace lanvora::services
