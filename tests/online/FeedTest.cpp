// The promotion feed end to end: a real HTTP server on 127.0.0.1, a real store file and the data
// folder of the test.
#include "online/OnlineFixture.h"

#include "online/ReadJson.h"
#include "platform/core/Log.h"
#include "platform/image/Texture2D.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

using namespace game;
using eng::Files;
using eng::Prefs;

namespace {

// Refs 2 and 3 tie the component to the two objects with those ids. AdImage starts inactive, so
// finding it later proves that a picture was shown.
const char* kFeedScene = R"({"objects": [
  {"name": "Feed", "components": [{"type": "ReadJson", "adImage": {"ref": 2}, "DuroAd": {"ref": 3}}]},
  {"id": 2, "name": "AdImage", "active": false, "transform": {"type": "RectTransform"}, "components": [{"type": "Image"}]},
  {"id": 3, "name": "DuroAd", "transform": {"type": "RectTransform"}, "components": [{"type": "Image"}]}]})";

// Ends in the packageId that SetUp sets. The two must change together, or the server has no answer
// for the path and gives 404.
const char* kFeedPath = "/artwork_apps/api/AdvertiseNewApplications/15/com.stuntcar.extreme";

// Callers choose the size, which lets a cached file be traced back to its source picture by its
// width.
std::string Png(int w, int h) {
    eng::Texture2D t(w, h);
    auto bytes = t.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

class FeedTest : public testing_online::OnlineTest {
  protected:
    void SetUp() override {
        OnlineTest::SetUp();
        OnlineSettings::Current().packageId = "com.stuntcar.extreme";
        server->Set("GET /pic/a.png", {200, Png(16, 16), "image/png"});
        // The space is meant: the server looks answers up by the decoded path, so a request for
        // b%20c.png finds this one.
        server->Set("GET /pic/b c.png", {200, Png(24, 12), "image/png"});
        server->Set("GET /pic/full.png", {200, Png(80, 48), "image/png"});
    }
    std::string Host() { return server->Url(); }
    /// Serves `feed` (with $H replaced by the server's address), starts the scene and runs until the
    /// feed component has nothing left in flight.
    ReadJson& Run(std::string feed) {
        // Searching again from the start ends because the address put in holds no "$H" itself.
        for (auto at = feed.find("$H"); at != std::string::npos; at = feed.find("$H"))
            feed.replace(at, 2, Host());
        // Set before the scene loads, since the component could otherwise ask first and get a 404.
        server->Set(std::string("GET ") + kFeedPath, {200, feed});
        Load("Feed", kFeedScene);
        EXPECT_TRUE(Settle());
        return *ReadJson::Instance;
    }
    // Builds one entry of the feed's data list and leaves "$H" in it for Run to replace. The
    // arguments are pasted in without escaping, so they must not contain quotes or backslashes. An
    // empty thumb makes an app without an icon.
    static std::string Entry(const std::string& name, const std::string& thumb,
                             const std::string& full = "") {
        return R"({"name": ")" + name + R"(", "package_name": "com.p.)" + name +
               R"(", "app_link": "$H/store?id=)" + name + R"(", "thumb_image": ")" + thumb +
               R"(", "full_thumb_image": ")" + full + "\"}";
    }
};

TEST_F(FeedTest, StoresTheEntriesCachesTheirIconsAndLinks) {
    // The entries a, empty and spaced take places 0, 1 and 2. The place is part of each key and
    // file name, so the entry without an icon must leave a gap at 1 rather than move the third
    // icon down.
    auto& feed = Run(R"({"status": "1", "data": [)" + Entry("a", "$H/pic/a.png", "$H/pic/full.png") + "," +
                     Entry("empty", "") + "," + Entry("spaced", "$H/pic/b c.png") +
                     R"(], "more_apps": [{"sub_category": [{"app_link": "$H/l0"}, {"app_link": "$H/l1"}]}],)"
                     R"("promoted_app": {"full_thumb_image": "$H/pic/full.png"}})");
    EXPECT_EQ(Prefs::GetInt(keys::custom_more_app_len), 3);
    EXPECT_EQ(Prefs::GetString(keys::MoreAppName(1)), "empty");
    EXPECT_EQ(Prefs::GetString(keys::MoreAppPkgName(2)), "com.p.spaced");
    EXPECT_EQ(Prefs::GetString(keys::Applink(0)), Host() + "/store?id=a");
    EXPECT_EQ(Prefs::GetInt(keys::more_applinks_len), 2);
    EXPECT_EQ(Prefs::GetString(keys::MoreAppLink(1)), Host() + "/l1");
    // Icons 0 and 2 only; each is a PNG of the picture's own size.
    EXPECT_TRUE(Files::Exists("icon_texture0"));
    EXPECT_FALSE(Files::Exists("icon_texture1"));
    eng::Texture2D icon;
    ASSERT_TRUE(icon.LoadImage(*Files::ReadAllBytes("icon_texture2")));
    // 24 is the width of "b c.png" and not of a.png, so place 2 holds its own picture.
    EXPECT_EQ(icon.width(), 24);
    EXPECT_EQ(feed.PJD.icon_image.at(2), Host() + "/pic/b%20c.png");
    // The server logs the decoded path, hence the space here and %20 in the line above. One hit
    // means the icon was fetched once.
    EXPECT_EQ(server->seen("GET", "/pic/b c.png").size(), 1u);
    // The package id went into the path percent-encoded, and the full picture was cached as JPEG.
    EXPECT_EQ(feed.url, Host() + kFeedPath);
    EXPECT_TRUE(Files::Exists("texture0"));
    // Equals the number of entries, although only the first has a full picture.
    EXPECT_EQ(Prefs::GetInt(keys::totalcount), 3);
    EXPECT_EQ(Prefs::GetString(keys::HaveAd), "1");
    EXPECT_EQ(feed.PJD.FullImage.size(), 4u); // two icons, a full picture and the promoted app's
    // The promoted app's picture is cached and shown.
    EXPECT_TRUE(Files::Exists("Limotexture"));
    EXPECT_TRUE(ReadJson::Instance->DuroAd->gameObject().activeSelf());
}

// Every row starts from the same stored values, then serves one feed and checks what survived. An
// answer of 200 without status "1" also hides the promoted picture, while a 500 leaves the cached
// one on show, as do the two rows that have status "1" but nothing usable.
TEST_F(FeedTest, ARefusedOrBrokenFeedLeavesWhatIsStored) {
    struct Case {
        const char* what;
        std::string feed;
        int status = 200;
        bool duroShown = true;
    } cases[] = {
        {"status 0", R"({"status": "0", "data": [], "more_apps": []})", 200, false},
        {"no status", R"({"data": []})", 200, false},
        {"server error", R"({"status": "1", "data": []})", 500},
        {"html", "<html>maintenance</html>", 200, false},
        {"no data, no more_apps", R"({"status": "1"})"},
        {"only wrong-typed entries", R"({"status": "1", "data": [null, {"name": []}], "more_apps": [{}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written again for every row, because the last one changes the count and the store
        // outlives the scene.
        Prefs::SetInt(keys::custom_more_app_len, 2);
        Prefs::SetString(keys::MoreAppName(0), "kept");
        Prefs::SetInt(keys::more_applinks_len, 1);
        ASSERT_TRUE(Files::WriteAllText("icon_texture0", Png(4, 4)));
        ASSERT_TRUE(Files::WriteAllText("Limotexture", Png(8, 4))); // shown at start
        server->Set(std::string("GET ") + kFeedPath, {c.status, c.feed});
        Load("Feed", kFeedScene);
        ASSERT_TRUE(Settle());
        // An entry list that came with no complete entry is an empty list; anything else stays.
        const bool emptied = std::string(c.what) == "only wrong-typed entries";
        // The last row does bring a data list, but null and an entry whose name is an array are
        // both dropped, which leaves a count of 0. The name stored at place 0 is still not erased.
        EXPECT_EQ(Prefs::GetInt(keys::custom_more_app_len), emptied ? 0 : 2);
        EXPECT_EQ(Prefs::GetString(keys::MoreAppName(0)), "kept");
        // Unchanged in the last row too: its more_apps holds one object without a sub_category
        // list.
        EXPECT_EQ(Prefs::GetInt(keys::more_applinks_len), 1);
        EXPECT_TRUE(Files::Exists("icon_texture0"));
        EXPECT_EQ(ReadJson::Instance->DuroAd->gameObject().activeSelf(), c.duroShown);
    }
}

TEST_F(FeedTest, AnIconThatFailsLeavesNoFileAndTheOthersGoOn) {
    eng::LogCapture log;
    // Lower than the 8192 bytes of huge.png, so that picture breaks the limit.
    OnlineSettings::Current().maxPictureBytes = 4096;
    server->Set("GET /pic/text.png", {200, "not a picture at all", "image/png"});
    server->Set("GET /pic/huge.png", {200, std::string(8192, 'x'), "image/png"});
    server->Set("GET /pic/slow.png", {200, Png(8, 8), "image/png", 3.0});
    // Shorter than the 3 s delay of slow.png, so that request times out.
    OnlineSettings::Current().requestTimeoutSeconds = 0.5;
    // Pictures of an older feed at the same places show other apps: they go.
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(Files::WriteAllText("icon_texture" + std::to_string(n), Png(4, 4)));
    Run(R"({"status": "1", "data": [)" + Entry("missing", "$H/pic/none.png") + "," +
        Entry("text", "$H/pic/text.png") + "," + Entry("huge", "$H/pic/huge.png") + "," +
        Entry("slow", "$H/pic/slow.png") + "," + Entry("good", "$H/pic/a.png") + "]}");
    EXPECT_EQ(Prefs::GetInt(keys::custom_more_app_len), 5);
    // Places 0 to 3 fail in four ways: a 404, bytes that are no picture, a body over the limit and
    // a timeout. All had an older file, so its absence shows it was removed and not merely left
    // unwritten.
    for (int n = 0; n < 4; ++n)
        EXPECT_FALSE(Files::Exists("icon_texture" + std::to_string(n))) << n;
    EXPECT_TRUE(Files::Exists("icon_texture4"));
    EXPECT_TRUE(log.Contains("icon 1 is not a picture"));
}

TEST_F(FeedTest, AFailedRequestKeepsEverything) {
    // Set before the scene loads, so the feed request has no server to reach and the stored values
    // are all there is.
    OnlineSettings::Current().feedHost = testing_online::DeadHost();
    Prefs::SetInt(keys::custom_more_app_len, 4);
    ASSERT_TRUE(Files::WriteAllText("Limotexture", Png(8, 4)));
    Load("Feed", kFeedScene);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Prefs::GetInt(keys::custom_more_app_len), 4);
    // The picture cached earlier is shown even though no feed arrived.
    EXPECT_TRUE(ReadJson::Instance->DuroAd->gameObject().activeSelf());
}

// total and start are stored as totalcount and App_ID, and files lists the places that have a
// cached picture. The search steps up from start, wraps at total and stops after one round. With
// total 3, start 2 and only picture 0 cached, it misses 2, wraps to 0, shows that and stores 1 for
// next time. A start of 7 is out of range, so it begins at 0, misses, and shows 1.
TEST_F(FeedTest, CachedPicturesShowInTurnAndTheSearchEnds) {
    struct Case {
        const char* what;
        int total, start;
        std::vector<int> files;
        int shown; ///< -1: nothing shown
        int next;
    } cases[] = {
        {"the last wraps to 0", 3, 2, {0, 1, 2}, 2, 0},
        {"a missing one is stepped over", 3, 1, {0, 2}, 2, 0},
        {"the search wraps", 3, 2, {0}, 0, 1},
        {"a start beyond the count starts at 0", 3, 7, {1}, 1, 2},
        {"none cached", 3, 1, {}, -1, 1},
        {"no count", 0, 0, {0}, -1, 0},
    };
    // Keeps a fresh feed from replacing the count and pictures that each row sets up.
    OnlineSettings::Current().feedHost = testing_online::DeadHost();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The files outlive the scene, so those of the row before are removed first; remove()
        // accepts a file that is not there.
        for (int n = 0; n < 3; ++n) {
            auto path = eng::DataFolder::Resolve("texture" + std::to_string(n));
            std::filesystem::remove(*path);
        }
        for (int n : c.files) {
            eng::Texture2D t(8, 4);
            ASSERT_TRUE(Files::WriteAllBytes("texture" + std::to_string(n), t.EncodeToJPG()));
        }
        Prefs::SetInt(keys::totalcount, c.total);
        Prefs::SetInt(keys::App_ID, c.start);
        Load("Feed", kFeedScene);
        Frames(1);
        ReadJson& feed = *ReadJson::Instance;
        feed.ShowOfflineAds();
        auto image = eng::GameObject::Find("AdImage"); // found only when shown
        // The last row has a cached file but a count of 0, so the file alone must not be enough to
        // show a picture.
        EXPECT_EQ(static_cast<bool>(image), c.shown >= 0);
        if (c.shown >= 0) {
            EXPECT_EQ(feed.currentindex, c.shown);
            // The next start wraps as well: after showing 2 of 3 it is 0. The stored value and the
            // field i must agree, so a later run carries on where this one stopped.
            EXPECT_EQ(Prefs::GetInt(keys::App_ID), c.next);
            EXPECT_EQ(feed.i, c.next);
        }
    }
}

// The link is checked when the button is pressed, on the value read from the store. The http
// address opens; a file path, a script and a bare "0" are refused.
TEST_F(FeedTest, TheDownloadButtonOpensOnlyWebAndStoreLinks) {
    OnlineSettings::Current().feedHost = testing_online::DeadHost();
    Load("Feed", kFeedScene);
    Frames(1);
    ReadJson& feed = *ReadJson::Instance;
    struct Case {
        const char* link;
        bool opens;
    } cases[] = {{"http://127.0.0.1:8777/store/details?id=a", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"0", false}};
    for (const Case& c : cases) {
        // A new capture for each row, so a message from the row before cannot satisfy this one.
        eng::LogCapture log;
        // Chooses the entry whose link the button uses, matching the key Applink(3) set below; no
        // picture has to be shown first.
        feed.currentindex = 3;
        Prefs::SetString(keys::Applink(3), c.link);
        Obj("Feed"); // the scene is up
        feed.ClickonDownloadButton();
        // Each row must log exactly one of the two messages, so a link that is both refused and
        // opened fails too.
        EXPECT_EQ(log.Contains(std::string("Open URL: ") + c.link), c.opens) << c.link;
        EXPECT_EQ(log.Contains("promotion link refused"), !c.opens) << c.link;
    }
}

} // namespace
