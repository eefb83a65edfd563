/*
 * Turns the text of the promotion feed into a Feed, keeping the usable entries and collecting
 * notes in `problems`. ParseFeed reads the "data" entries, the "more_apps" links and the promoted
 * picture independently, so a fault in one does not stop the others.
 */
#include "online/ParseJsonData.h"

#include "online/ServerData.h"
#include "platform/net/Http.h"

namespace game {

namespace {

/// Member `key` as text, or nothing when it is missing, null or not text.
std::optional<std::string> Text(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

/// A picture URL of an entry: "" when absent or empty; nothing when it is there but unusable.
std::optional<std::string> Picture(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::string();
    if (!it->is_string()) return std::nullopt;
    // Encoded first, so the check below sees the URL in the form that is returned.
    std::string url = eng::Http::EncodeSpaces(it->get<std::string>());
    if (url.empty()) return url;
    // A store link can be opened but is no address to download a picture from. rfind with position
    // 0 tests only the start of the text.
    if (!online::IsOpenableLink(url) || url.rfind("market:", 0) == 0) return std::nullopt;
    return url;
}

} // namespace

Feed ParseJsonData::ParseFeed(std::string_view text) {
    Feed feed;
    auto parsed = online::ParseServerJson(text);
    if (!parsed || !parsed->is_object()) {
        feed.problems.push_back(parsed ? "the feed is no JSON object" : "the feed is not JSON or too large");
        return feed;
    }
    const nlohmann::json& json = *parsed;
    feed.isObject = true;
    feed.status = online::TextField(json, "status").value_or("");

    if (auto data = json.find("data"); data != json.end() && data->is_array()) {
        // Created before the loop, so an array whose entries are all rejected gives an empty list,
        // distinct from no list.
        feed.data.emplace();
        if (data->size() > Feed::kMaxEntries)
            feed.problems.push_back("\"data\" has " + std::to_string(data->size()) + " entries; the first " +
                                    std::to_string(Feed::kMaxEntries) + " are read");
        std::size_t n = 0;
        for (const auto& item : *data) {
            // Rejected entries count towards the limit too. After the increment, n - 1 is the
            // entry's 0-based index used in the notes.
            if (n++ == Feed::kMaxEntries) break;
            std::string where = "\"data\" entry " + std::to_string(n - 1);
            if (!item.is_object()) {
                feed.problems.push_back(where + " is no object");
                continue;
            }
            auto name = Text(item, "name");
            auto pkg = Text(item, "package_name");
            auto link = Text(item, "app_link");
            auto icon = Picture(item, "thumb_image");
            auto full = Picture(item, "full_thumb_image");
            // An absent picture arrives here as "" and passes; only an unusable one drops the
            // entry.
            if (!name || !pkg || !link || !icon || !full) {
                feed.problems.push_back(where + " lacks a field or has one of the wrong type");
                continue;
            }
            if (!online::IsOpenableLink(*link)) {
                feed.problems.push_back(where + " has a link that is not http, https or the store's");
                continue;
            }
            feed.data->push_back({*link, *name, *pkg, *icon, *full});
        }
    } else {
        feed.problems.push_back("the feed has no \"data\" array");
    }

    auto more = json.find("more_apps");
    // Only the first group is read. The empty() test has to precede front(), which is undefined on
    // an empty array.
    if (more != json.end() && more->is_array() && !more->empty() && more->front().is_object()) {
        auto sub = more->front().find("sub_category");
        if (sub != more->front().end() && sub->is_array()) {
            feed.moreAppLinks.emplace();
            std::size_t n = 0;
            for (const auto& item : *sub) {
                if (n++ == Feed::kMaxEntries) break;
                auto link = item.is_object() ? Text(item, "app_link") : std::nullopt;
                if (!link || !online::IsOpenableLink(*link)) {
                    feed.problems.push_back("\"sub_category\" entry " + std::to_string(n - 1) +
                                            " has no usable \"app_link\"");
                    continue;
                }
                feed.moreAppLinks->push_back(*link);
            }
        }
    }
    // Covers each missing level: no "more_apps" array, no object at its front, or no
    // "sub_category" array in that.
    if (!feed.moreAppLinks) feed.problems.push_back("the feed has no \"more_apps\" links");

    // An unusable picture ends up as "", like an absent one, without a note.
    if (auto promoted = json.find("promoted_app"); promoted != json.end() && promoted->is_object())
        feed.promotedImage = Picture(*promoted, "full_thumb_image").value_or("");
    return feed;
}

} // namespace game
