// The reward wallet end to end: the local services (in-process) or a test server on 127.0.0.1, a
// real store file that is closed and opened again for a restart.
#include "online/OnlineFixture.h"

#include <fstream>

#include "ServicesServer.h"
#include "online/FirstSceneController.h"
#include "online/GlobalVariable.h"
#include "platform/core/Log.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

using namespace game;
using eng::Prefs;

namespace {

// The fixed id lets a {"ref": id} in the controller's data point at this object.
std::string Txt(int id, const std::string& name) {
    return R"({"id": )" + std::to_string(id) + R"(, "name": ")" + name +
           R"(", "transform": {"type": "RectTransform"}, "components": [{"type": "Text"}]})";
}
std::string Field(int id, const std::string& name) {
    return R"({"id": )" + std::to_string(id) + R"(, "name": ")" + name +
           R"(", "transform": {"type": "RectTransform"}, "components": [{"type": "InputField"}]})";
}

// The controller finds its parts by id, while the tests find them by name: PaytmNum refers to 21,
// which Fill() knows as Paytm. An id has to be changed on both sides at once. The five texts under
// HistoryRow have no refs; their order is the order Rows() joins them in. Msg and OfflineNote
// start inactive, so a test that finds one active knows the wallet switched it on.
const std::string kWalletScene = R"({"objects": [
  {"name": "Wallet", "transform": {"type": "RectTransform"}, "components": [{"type": "FirstSceneController",
     "CoinTxt": {"ref": 10}, "INRText": {"ref": 11}, "INRText1": {"ref": 12}, "INRText2": {"ref": 13},
     "DollarText": {"ref": 14}, "DollarText1": {"ref": 15}, "PayPalId": {"ref": 20}, "PaytmNum": {"ref": 21},
     "AccHolderName": {"ref": 22}, "AccNo": {"ref": 23}, "IFSCCode": {"ref": 24}, "BankName": {"ref": 25},
     "msg": {"ref": 30}, "HistoryContent": {"ref": 40}, "HistoryPrefab": {"ref": 41}, "ExitPanel": {"ref": 50},
     "OfflineNote": {"ref": 51}}],
   "children": [)" + Txt(10, "Coins") +
                                 "," + Txt(11, "Inr0") + "," + Txt(12, "Inr1") + "," + Txt(13, "Inr2") + "," +
                                 Txt(14, "Usd0") + "," + Txt(15, "Usd1") + "," + Field(20, "PayPal") + "," +
                                 Field(21, "Paytm") + "," + Field(22, "Holder") + "," + Field(23, "AccNo") +
                                 "," + Field(24, "Ifsc") + "," + Field(25, "Bank") + R"(,
     {"id": 30, "name": "Msg", "active": false, "transform": {"type": "RectTransform"}, "children": [)" +
                                 Txt(31, "MsgText") + R"(]},
     {"id": 40, "name": "HistoryContent", "transform": {"type": "RectTransform", "sizeDelta": [600, 400]}},
     {"id": 41, "name": "HistoryRow", "active": false, "transform": {"type": "RectTransform", "sizeDelta": [600, 40]}, "children": [)" +
                                 Txt(42, "No") + "," + Txt(43, "Type") + "," + Txt(44, "Inr") + "," +
                                 Txt(45, "Usd") + "," + Txt(46, "Status") + R"(]},
     {"id": 50, "name": "ExitPanel", "active": false},
     {"id": 51, "name": "OfflineNote", "active": false}]}]})";

class WalletTest : public testing_online::OnlineTest {
  protected:
    // The base runs first because it creates the server whose answers are set below. The
    // GlobalVariable values are static and would carry over from an earlier test. With these rates
    // 1000 coins are worth 10 INR or 0.12 dollars, so 5000 coins show as 50.00 INR and 0.600 $.
    void SetUp() override {
        OnlineTest::SetUp();
        GlobalVariable::Rupees = GlobalVariable::Dollar = 0;
        GlobalVariable::minReward = GlobalVariable::maxReward = 0;
        server->Set("GET /apps/reward.php",
                    {200, R"({"minimum_reward": "1000", "maximum_reward": "50000"})"});
        server->Set("GET /apps/converter.php", {200, R"({"INR": "10", "USD": "0.12"})"});
    }
    // The balance is stored before the scene loads, so the controller starts with it, and Settle()
    // waits for the range and the rates. EXPECT is used because ASSERT can't appear in a function
    // that returns a value. The reference belongs to the scene just loaded, so take it again after
    // another Open.
    FirstSceneController& Open(int coins) {
        Prefs::SetInt(keys::TotalCoins, coins);
        Load("Wallet", kWalletScene);
        EXPECT_TRUE(Settle());
        return *FirstSceneController::Instance;
    }
    std::string Text(const std::string& path) {
        return Obj("Wallet/" + path).GetComponent<eng::Text>()->text;
    }
    std::string Toast() { return Obj("Wallet/Msg/MsgText").GetComponent<eng::Text>()->text; }
    void Fill(const std::string& field, const std::string& text) {
        Obj("Wallet/" + field).GetComponent<eng::InputField>()->text = text;
    }
    /// The history rows, each as its five texts joined by '|'.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        auto& content = Obj("Wallet/HistoryContent");
        for (std::size_t r = 0; r < content.childCount(); ++r) {
            auto& row = content.child(r);
            // A row marked for destruction can still be among the children; counting it would mix
            // old rows with the rebuilt list.
            if (row.isBeingDestroyed()) continue;
            std::string joined;
            for (std::size_t t = 0; t < row.childCount(); ++t)
                joined += (t ? "|" : "") + row.child(t).GetComponent<eng::Text>()->text;
            rows.push_back(joined);
        }
        return rows;
    }
    /// Closes the store and the run, and opens both again on the same file (a restart of the app).
    void Restart() {
        // The order matters: the runtime goes while Prefs still has its store, Prefs lets go of
        // the store before it is destroyed, and the old store closes before the same file is
        // opened again. The shared history outlives them all and is cleared by hand, so rows seen
        // afterwards must come from the file. The new runtime comes last, when Prefs is ready.
        runtime.reset();
        eng::SceneManager::ClearSceneTexts();
        eng::Prefs::Use(nullptr);
        tempStore.store.reset();
        GlobalValue::Shared().history.clear();
        tempStore.store = std::make_unique<eng::PreferenceStore>((tempStore.dir / "prefs.db").string());
        eng::Prefs::Use(tempStore.store.get());
        runtime = std::make_unique<eng::Runtime>();
    }
};

// Rows without coins fill their fields, and rows with coins leave one empty, so each toast has a
// single cause. The empty Paytm row fills the PayPal field to show that Paytm_Withdraw doesn't
// settle for it.
TEST_F(WalletTest, FormsAreCheckedBeforeAnythingIsSent) {
    struct Case {
        const char* what;
        int coins;
        std::vector<std::pair<std::string, std::string>> fields;
        void (FirstSceneController::*press)();
        const char* toast;
    } cases[] = {
        {"no coins, paypal filled",
         0,
         {{"PayPal", "me@x"}},
         &FirstSceneController::PayPal_Withdraw,
         "No Enough Coin"},
        {"no coins, bank filled",
         0,
         {{"Holder", "A"}, {"AccNo", "1"}, {"Ifsc", "I"}, {"Bank", "B"}},
         &FirstSceneController::BankTransfer_Withdraw,
         "No Enough Coin"},
        {"no coins, paytm", 0, {{"Paytm", "98"}}, &FirstSceneController::Paytm_Withdraw, "No Enough Coin"},
        {"empty paypal id", 5000, {}, &FirstSceneController::PayPal_Withdraw, "Enter PayPal Id"},
        {"empty paytm number",
         5000,
         {{"PayPal", "me@x"}},
         &FirstSceneController::Paytm_Withdraw,
         "Enter Paytm Id"},
        {"only the IFSC code empty",
         5000,
         {{"Holder", "A"}, {"AccNo", "1"}, {"Bank", "B"}},
         &FirstSceneController::BankTransfer_Withdraw,
         "Some Field are empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading the scene anew for each row empties the fields filled by the row before.
        auto& wallet = Open(c.coins);
        for (auto& [field, text] : c.fields)
            Fill(field, text);
        (wallet.*c.press)();
        Frames(1);
        EXPECT_EQ(Toast(), c.toast);
        EXPECT_TRUE(Obj("Wallet/Msg").activeSelf());
        EXPECT_EQ(Prefs::GetInt(keys::TotalCoins), c.coins);
    }
    EXPECT_TRUE(server->seen("POST", "/apps/withdraw.php").empty());
}

TEST_F(WalletTest, RatesConvertTheBalanceAndOfflineReadsZero) {
    Open(5000);
    EXPECT_EQ(GlobalVariable::minReward, 1000);
    EXPECT_EQ(GlobalVariable::maxReward, 50000);
    EXPECT_EQ(Text("Coins"), "5000");
    for (const char* t : {"Inr0", "Inr1", "Inr2"})
        EXPECT_EQ(Text(t), "50.00 INR");
    for (const char* t : {"Usd0", "Usd1"})
        EXPECT_EQ(Text(t), "0.600 $");
    EXPECT_FALSE(Obj("Wallet").FindChild("OfflineNote")->activeSelf());
    // The product name goes out percent-encoded.
    auto rates = server->seen("GET", "/apps/converter.php");
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_EQ(rates[0].query, "package_name=" + OnlineSettings::Current().productName);

    // Without this reset the rates from the first opening would still be in the statics, and a
    // zero balance could not be put down to the dead host.
    GlobalVariable::Rupees = GlobalVariable::Dollar = 0;
    OnlineSettings::Current().rewardHost = testing_online::DeadHost();
    eng::LogCapture log;
    Open(2000);
    // An opening asks for the range and for the rates, and each failed request logs one line. With
    // the earlier rates 2000 coins would read 20.00 INR.
    EXPECT_EQ(log.Count("No Internet === "), 2u);
    EXPECT_EQ(Text("Inr0"), "0.00 INR");
    EXPECT_EQ(Text("Usd1"), "0.000 $");
    EXPECT_TRUE(Obj("Wallet").FindChild("OfflineNote")->activeSelf());
}

TEST_F(WalletTest, AnAcknowledgedWithdrawalIsDebitedListedAndSurvivesARestart) {
    // The real local services, recording into the test's folder.
    services::ServicesServer services(STUNTCAR_SERVICES_DATA_DIR);
    services.SetQuiet(true);
    services.SetRecordsDir((tempStore.dir / "records").string());
    // Port 0 lets the system pick a free port, which services.port() then reports. The host is
    // switched before Open, whose requests already go to it.
    ASSERT_GT(services.Start(0), 0);
    OnlineSettings::Current().rewardHost = "http://127.0.0.1:" + std::to_string(services.port());

    auto& wallet = Open(5000);
    Fill("Paytm", "9876543210");
    wallet.Paytm_Withdraw();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Toast(), "Transfer Successfully");
    // A withdrawal takes the whole balance, and its row holds an amount in one currency only: INR
    // for Paytm, dollars for PayPal. So 5000 coins give 50.00 and 0.000 here, and the 1000 coins
    // below give 0.00 and 0.120.
    EXPECT_EQ(Prefs::GetInt(keys::TotalCoins), 0);
    EXPECT_EQ(Text("Inr0"), "0.00 INR");
    EXPECT_EQ(Text("Usd0"), "0.000 $");
    ASSERT_EQ(Rows(), std::vector<std::string>{"1.|Paytm|50.00|0.000|Processing"});

    Prefs::SetInt(keys::TotalCoins, 1000);
    Frames(1);
    Fill("PayPal", "me@example.com");
    wallet.PayPal_Withdraw();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_EQ(Rows().at(1), "2.|PayPal|0.00|0.120|Processing");

    std::ifstream records(services.recordsFile());
    int lines = 0;
    for (std::string line; std::getline(records, line);)
        ++lines;
    EXPECT_EQ(lines, 2);

    Restart();
    // No withdrawal is made after the restart, so both rows have to come out of the reopened
    // store.
    Open(0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1.|Paytm|50.00|0.000|Processing",
                                                "2.|PayPal|0.00|0.120|Processing"}));
}

// Each of these answers arrives in time and is taken as a final no, so the pending note must be
// empty as well. After a timeout the outcome is unknown and the note is kept.
TEST_F(WalletTest, ARefusedWithdrawalChangesNothing) {
    struct Case {
        const char* what;
        testing_online::TestServer::Answer answer;
    } cases[] = {
        {"refused with 400", {400, R"({"status": "0", "message": "bad coins"})"}},
        {"refused with status 0", {200, R"({"status": "0"})"}},
        {"no id in the answer", {200, R"({"status": "1"})"}},
        {"not JSON", {200, "OK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server->Set("POST /apps/withdraw.php", c.answer);
        auto& wallet = Open(5000);
        Fill("PayPal", "me@x");
        wallet.PayPal_Withdraw();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(Toast(), "Transfer Refused");
        EXPECT_EQ(Prefs::GetInt(keys::TotalCoins), 5000);
        EXPECT_TRUE(Rows().empty());
        EXPECT_EQ(Prefs::GetString(keys::WithdrawPending), "");
    }
}

TEST_F(WalletTest, AnUnansweredWithdrawalIsSettledOnceTheServerConfirmsIt) {
    // The answer is held back for 3.0, far beyond this half second, so the request counts as
    // unanswered although its text would acknowledge it.
    OnlineSettings::Current().withdrawTimeoutSeconds = 0.5;
    server->Set("POST /apps/withdraw.php",
                {200, R"({"status": "1", "withdrawal_id": "W9"})", "application/json", 3.0});
    auto& wallet = Open(5000);
    Fill("Paytm", "98");
    wallet.Paytm_Withdraw();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Toast(), "Transfer Failed, try again later");
    EXPECT_EQ(Prefs::GetInt(keys::TotalCoins), 5000);
    EXPECT_TRUE(Rows().empty());
    const auto sent = server->seen("POST", "/apps/withdraw.php");
    ASSERT_EQ(sent.size(), 1u);
    // The account details went to the server, but are not kept on the device.
    EXPECT_NE(sent[0].body.find("paytm_number=98"), std::string::npos);
    // The closing quote ties the search to the end of a stored string, so a 98 inside some other
    // number doesn't match.
    EXPECT_EQ(Prefs::GetString(keys::WithdrawPending).find("98\""), std::string::npos);

    // A second press first asks whether the first arrived; the server never saw it: nothing is debited.
    server->Set("GET /apps/withdraw.php", {404, R"({"status": "0"})"});
    wallet.Paytm_Withdraw();
    ASSERT_TRUE(Settle());
    // This press only clears up the earlier one. Had it also posted again, the slow answer would
    // have left a new pending note, and the next check would fail.
    EXPECT_EQ(Prefs::GetInt(keys::TotalCoins), 5000);
    EXPECT_EQ(Prefs::GetString(keys::WithdrawPending), "");

    // Again unanswered; this time the server did record it: the next opening debits it once.
    wallet.Paytm_Withdraw();
    ASSERT_TRUE(Settle());
    ASSERT_NE(Prefs::GetString(keys::WithdrawPending), "");
    server->Set("GET /apps/withdraw.php", {200, R"({"status": "1", "withdrawal_id": "W9"})"});
    Open(5000);
    // Open(5000) put the coins back; the opening itself then asked the server and debited them
    // without a press.
    EXPECT_EQ(Prefs::GetInt(keys::TotalCoins), 0);
    EXPECT_EQ(Rows(), std::vector<std::string>{"1.|Paytm|50.00|0.000|Processing"});
    EXPECT_EQ(Prefs::GetString(keys::WithdrawPending), "");
    const auto asked = server->seen("GET", "/apps/withdraw.php");
    // One question came from the second press and one from the last opening; the first and third
    // presses found no pending note and asked nothing.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[1].query.find("request_id="), std::string::npos);
}

// The host is neither https nor loopback, so the withdrawal is turned down before it leaves. The
// toast is the same as after a timeout, but no pending note stays, because there is nothing the
// server could have recorded.
TEST_F(WalletTest, AccountDetailsAreNeverSentOverPlainHttpToAnotherMachine) {
    OnlineSettings::Current().rewardHost = "http://rewards.example.com";
    auto& wallet = Open(5000);
    Fill("PayPal", "me@x");
    wallet.PayPal_Withdraw();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Toast(), "Transfer Failed, try again later");
    EXPECT_EQ(Prefs::GetInt(keys::TotalCoins), 5000);
    EXPECT_EQ(Prefs::GetString(keys::WithdrawPending), "");
}

} // namespace
