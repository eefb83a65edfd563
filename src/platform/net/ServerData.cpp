/*
 * Refuses server answers that are too big, too deep, malformed or hold an overlong string, and
 * passes on the parsed value otherwise. ParseServerJson runs the checks in turn and stops at the
 * first that fails, with JsonDepth working on the raw text and LongString on the parsed tree.
 * LogPrefix shortens the pieces of the answer quoted in the reason. No state is kept between
 * calls.
 */
#include "platform/net/ServerData.h"

namespace eng {

// Counts brackets in one pass without recursion and without checking that they match:
// `[1,{"a":[]}]` gives 3, plain `7` gives 0.
int JsonDepth(std::string_view text, int stopAt) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character never ends the string
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            // With `stopAt` 4 the fifth nested bracket returns 5 at once, so the caller only needs
            // to test for a result above its limit.
            if (deepest > stopAt) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

namespace {
/// The first string (key or value) longer than `max`, or nullptr.
const std::string* LongString(const nlohmann::json& j, size_t max, std::string& key) {
    if (j.is_string())
        return j.get_ref<const std::string&>().size() > max ? &j.get_ref<const std::string&>() : nullptr;
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key().size() > max) {
                // Copied into the caller's string, so the returned pointer doesn't depend on the
                // iterator.
                key = it.key();
                return &key;
            }
            if (auto* s = LongString(it.value(), max, key)) return s;
        }
    } else if (j.is_array()) {
        for (const auto& v : j)
            if (auto* s = LongString(v, max, key)) return s;
    }
    return nullptr;
}
} // namespace

std::optional<nlohmann::json> ParseServerJson(std::string_view body, const ServerLimits& limits,
                                              std::string& why) {
    if (body.size() > limits.maxBytes) {
        why = "the answer has " + std::to_string(body.size()) + " bytes, more than the " +
              std::to_string(limits.maxBytes) + " it can hold";
        return std::nullopt;
    }
    // Must stay ahead of LongString, which recurses once per level: this limit bounds its stack
    // use too.
    if (JsonDepth(body, limits.maxDepth) > limits.maxDepth) {
        why = "the answer nests deeper than " + std::to_string(limits.maxDepth) + " levels";
        return std::nullopt;
    }
    // The last argument turns exceptions off; malformed text comes back as a discarded value
    // instead.
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded()) {
        why = "the answer is not JSON: " + LogPrefix(body, 60);
        return std::nullopt;
    }
    std::string key;
    if (const std::string* s = LongString(json, limits.maxString, key)) {
        why = "a text of " + std::to_string(s->size()) + " bytes, more than " +
              std::to_string(limits.maxString) + ": " + LogPrefix(*s, 40);
        return std::nullopt;
    }
    why.clear();
    return json;
}

std::string LogPrefix(std::string_view text, size_t maxBytes) {
    const bool cut = text.size() > maxBytes;
    std::string out(text.substr(0, maxBytes));
    // Never end inside a UTF-8 sequence.
    if (cut)
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xc0) == 0x80)
            out.pop_back();
    // The loop above removed the continuation bytes, this removes their lead byte. "aéb" cut to 3
    // bytes ends up as "a": a whole last character goes too.
    if (cut && !out.empty() && static_cast<unsigned char>(out.back()) >= 0xc0) out.pop_back();
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    if (cut) out += " ... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// An overlong string gives nothing rather than a shortened value; an empty string is still a
// value.
std::optional<std::string> CappedString(const nlohmann::json& j, const char* field, size_t maxBytes) {
    if (!j.is_object()) return std::nullopt;
    auto it = j.find(field);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    const auto& s = it->get_ref<const std::string&>();
    if (s.size() > maxBytes) return std::nullopt;
    return s;
}

} // namespace eng
