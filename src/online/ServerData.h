#pragma once
// Shared checks for what the promotion feed and the reward server send: every answer is untrusted.
// These are plain functions on text, so they can be tested and fuzzed without a scene.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace game::online {

/// Largest feed or reward answer parsed (bytes) and the deepest nesting accepted.
inline constexpr std::size_t kMaxAnswerBytes = 256 * 1024;
inline constexpr int kMaxAnswerDepth = 16;

/// The JSON value of `text`, or nothing when it is larger than `maxBytes`, nested deeper than
/// `maxDepth` or not JSON at all. Never throws.
std::optional<nlohmann::json> ParseServerJson(std::string_view text, std::size_t maxBytes = kMaxAnswerBytes,
                                              int maxDepth = kMaxAnswerDepth);

/// The text form of a JSON value that should be text: a string as it is, an integer in decimal
/// (a server may send 1 for "1"); anything else (null, objects, fractions) gives nothing.
std::optional<std::string> TextOf(const nlohmann::json& value);
/// Member `key` of `object` as text (see TextOf); nothing when `object` is no object or lacks it.
std::optional<std::string> TextField(const nlohmann::json& object, const char* key);

/// A link from server data that may be opened: http or https with a host, or the store app's own
/// "market://" scheme. Anything else (file:, javascript:, intent:, data:, ...) is refused.
bool IsOpenableLink(std::string_view url);
/// True for https, and for http only when the host is this machine (127.0.0.1, ::1, localhost): the
/// only addresses a withdrawal with account details is sent to.
bool IsSecureOrLoopback(std::string_view url);

} // namespace game::online
