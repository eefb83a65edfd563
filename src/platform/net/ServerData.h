#pragma once
// Answers from servers are outside input: each is capped by what it can hold before it is parsed,
// refused when it nests deeper than its format needs, its stored strings are capped, and the log
// gets a short prefix of it, never the whole answer.
//
//     eng::ServerLimits limits{.maxBytes = 8 * 1024, .maxDepth = 2, .maxString = 256};
//     std::string why;
//     auto json = eng::ParseServerJson(body, limits, why);
//     if (!json) eng::Log::Warning("Ad configuration refused: " + why);
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng {

struct ServerLimits {
    std::size_t maxBytes = 64 * 1024; ///< bytes, the whole answer
    int maxDepth = 4;                 ///< arrays and objects inside each other (a flat object is 1)
    std::size_t maxString = 1024;     ///< bytes, each string value and each key
};

/// How deep `text` nests arrays and objects, read as JSON (strings and escapes skipped); stops early
/// and returns a number past `stopAt` as soon as the text goes deeper than it.
int JsonDepth(std::string_view text, int stopAt);

/// Parses a server's JSON answer within `limits`: the size is checked first, the depth before any
/// value is built, every string after. On refusal returns nothing and sets `why` (short, loggable).
std::optional<nlohmann::json> ParseServerJson(std::string_view body, const ServerLimits& limits,
                                              std::string& why);

/// At most the first `maxBytes` bytes of `text` for a log line, control bytes shown as '?', with
/// the full size when cut: `{"a": 1, ...` + " ... (7864320 bytes)".
std::string LogPrefix(std::string_view text, std::size_t maxBytes = 120);

/// The string at `j[field]` when it is a string of at most `maxBytes` bytes; otherwise nothing.
std::optional<std::string> CappedString(const nlohmann::json& j, const char* field, std::size_t maxBytes);

} // namespace eng
