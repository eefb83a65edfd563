#pragma once
// The product as the engine names it to players and servers: the window's title, the data folder's
// name, the HTTP user agent and the texts of the test network's house ads. The app fills it in from
// its build settings (cmake/Settings.cmake) before it starts anything; the engine itself names no
// product, and programs that never set it (tests, tools) get these plain defaults.
#include <string>

namespace eng {

struct ProductInfo {
    std::string name = "Game";           ///< the product's name (house ads' headline)
    std::string windowTitle = "Game";    ///< the window's title bar
    std::string dataFolderName = "game"; ///< the folder under the user's data folder (no slash)
    std::string userAgent = "game/1.0";  ///< sent with every HTTP request
    std::string advertiser = "Studio";   ///< the house ads' advertiser line
};

class Product {
  public:
    static const ProductInfo& Get();
    /// Main thread, before the data folder, the window or HTTP are first used.
    static void Set(ProductInfo info);
};

} // namespace eng
