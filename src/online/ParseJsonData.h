#pragma once
// The promotion feed as the game reads it, and ParseJsonData, the record ReadJson keeps of it.
//
// ParseFeed checks the whole answer before anything is stored: an entry of "data" is kept only when
// "name", "package_name" and "app_link" are text and the link may be opened (http, https or the
// store's scheme); "thumb_image" may be empty (that entry then has no icon). Kept entries are
// numbered from 0 in feed order, so the stored keys and icon files of one entry share its number.
// At most kMaxEntries of each list are kept. Missing parts stay absent and leave what is stored.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Sprite.h"

namespace game {

struct FeedEntry {
    std::string app_link;         ///< store link
    std::string name;             ///< title shown in the more-apps list
    std::string package_name;     ///< store identifier
    std::string thumb_image;      ///< icon URL, spaces as %20 ("" when the entry has none)
    std::string full_thumb_image; ///< full-screen picture URL, spaces as %20 ("" when none)
};

struct Feed {
    static constexpr std::size_t kMaxEntries = 50;

    bool isObject = false; ///< the answer was a JSON object within the size and nesting limits
    std::string status;    ///< text of "status" ("1" or 1 accepts the feed); "" when missing
    /// Complete entries of "data"; absent when "data" is missing or no array.
    std::optional<std::vector<FeedEntry>> data;
    /// "app_link" of each "sub_category" entry of the first "more_apps" element; absent when any
    /// step of that path is missing or of the wrong type.
    std::optional<std::vector<std::string>> moreAppLinks;
    /// The promoted sibling app's full-screen picture ("promoted_app"."full_thumb_image"), or "".
    std::string promotedImage;
    /// What was left out and why (for the log).
    std::vector<std::string> problems;

    bool accepted() const { return status == "1"; }
};

class ParseJsonData {
  public:
    /// Reads a feed answer; never throws, whatever the text.
    static Feed ParseFeed(std::string_view text);

    std::string Status;                        ///< text of the feed's "status"
    std::vector<std::string> full_thumb_image; ///< full-screen picture URLs of the entries, in order
    std::vector<std::string> icon_image;       ///< icon URLs, one per entry, in feed order
    std::vector<std::string> Applink;          ///< kept empty
    std::vector<std::shared_ptr<eng::Sprite>> FullImage; ///< every picture downloaded, in order
};

} // namespace game
