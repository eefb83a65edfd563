/*
 * Parses server text under size and depth limits, reads fields as text and decides which addresses
 * may be used. Both address checks rest on SchemeAndHost, which lowercases the scheme and host and
 * strips user name and port, so they can compare plain strings.
 */
#include "online/ServerData.h"

#include <algorithm>
#include <cctype>

#include "platform/net/ServerData.h"

namespace game::online {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

/// Scheme and host of an address ("http", "127.0.0.1"); false when it has none.
bool SchemeAndHost(std::string_view url, std::string& scheme, std::string& host) {
    auto colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    scheme = Lower(url.substr(0, colon));
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    std::string_view rest = url.substr(colon + 3);
    // The host part ends at the first slash, question mark or hash, so an @ or colon further on
    // cannot be taken for part of it.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Drops user data up to the last @, leaving the real host.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // An IPv6 host contains colons itself, so it is cut at the bracket: "[::1]:80" gives "::1".
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = Lower(authority.substr(1, close - 1));
    } else {
        host = Lower(authority.substr(0, authority.find(':')));
    }
    return true;
}

bool HasControlOrSpace(std::string_view url) {
    // As unsigned values, bytes above 0x7f do not count as control characters.
    return std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

} // namespace

std::optional<nlohmann::json> ParseServerJson(std::string_view text, std::size_t maxBytes, int maxDepth) {
    // The engine's checked parse; a single string may fill the whole answer here.
    std::string why;
    return eng::ParseServerJson(
        text, eng::ServerLimits{.maxBytes = maxBytes, .maxDepth = maxDepth, .maxString = maxBytes}, why);
}

std::optional<std::string> TextOf(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    if (value.is_number_unsigned()) return std::to_string(value.get<unsigned long long>());
    return std::nullopt;
}

std::optional<std::string> TextField(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return TextOf(*it);
}

bool IsOpenableLink(std::string_view url) {
    if (url.size() > 2048 || HasControlOrSpace(url)) return false;
    std::string scheme, host;
    if (!SchemeAndHost(url, scheme, host)) return false;
    // Accepted before the host test, so a store link may have an empty host.
    if (scheme == "market") return true;
    return (scheme == "http" || scheme == "https") && !host.empty();
}

bool IsSecureOrLoopback(std::string_view url) {
    std::string scheme, host;
    if (!SchemeAndHost(url, scheme, host) || host.empty()) return false;
    if (scheme == "https") return true;
    // The host must match exactly: "localhost:8080" passes as "localhost", but a longer name that
    // merely starts with it does not.
    return scheme == "http" && (host == "127.0.0.1" || host == "::1" || host == "localhost");
}

} // namespace game::online
