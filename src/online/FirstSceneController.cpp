/*
 * Turns the stored coin count into rupee and dollar texts on each frame, and a press on a
 * withdrawal form into a request to the reward server. The three form handlers meet in Withdraw,
 * which checks the press and starts Send; an acknowledged answer goes to Settle, which debits,
 * records and forgets the request in one store transaction. The request is stored before it is
 * posted, so that Reconcile can ask about it by id when the answer was lost. Send and Reconcile
 * share m_sending, which is up while either waits for the server.
 */
#include "online/FirstSceneController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <random>

#include "ads/AdController.h"
#include "ads/AdScreens.h"
#include "online/GlobalVariable.h"
#include "online/OnlineSettings.h"
#include "online/RewardAnswers.h"
#include "online/ServerData.h"
#include "platform/ads/MobileAds.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/net/Http.h"
#include "platform/os/Os.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Prefs.h"
#include "platform/ui/RectTransform.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(FirstSceneController)

namespace {

constexpr const char* kProcessing = "Processing";
// One path serves both directions: Send posts a withdrawal to it, Reconcile asks it about a
// request id.
constexpr const char* kWithdrawPath = "/apps/withdraw.php";

// snprintf cuts the text at 63 characters. "%.3f" turns 0.3 into "0.300".
std::string Format(const char* format, float value) {
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(value));
    return text;
}

void SetText(const eng::Ref<eng::Text>& text, const std::string& value) {
    if (text) text->text = value;
}

// An unset field counts as empty, so Withdraw refuses the form instead of posting a blank value.
bool Empty(const eng::Ref<eng::InputField>& field) {
    return !field || field->text.empty();
}

std::string FieldText(const eng::Ref<eng::InputField>& field) {
    return field ? field->text : std::string();
}

void Clear(const eng::Ref<eng::InputField>& field) {
    if (field) field->text.clear();
}

/// A fresh id for one withdrawal request: 32 hexadecimal digits.
std::string NewRequestId() {
    // Static, so the generator is seeded once per run and successive ids continue one sequence.
    // Each draw is padded to 16 digits; 32 digits and the closing zero fit into the 40 bytes.
    static std::mt19937_64 rng{std::random_device{}()};
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(rng()),
                  static_cast<unsigned long long>(rng()));
    return text;
}

eng::HttpOptions Options(double timeoutSeconds) {
    eng::HttpOptions o;
    // Connecting may not outlast the whole request: a limit of 15 s leaves 10 s for it, a limit of
    // 5 s leaves 5 s.
    o.connectTimeoutSeconds = std::min(10.0, timeoutSeconds);
    o.timeoutSeconds = timeoutSeconds;
    o.maxResponseBytes = online::kMaxAnswerBytes;
    return o;
}

// What Send keeps in the store about an open request; the member names of that JSON have to match
// those read in ReadPending.
struct Pending {
    std::string requestId, type;
    int coins = 0;
    float inr = 0, dollar = 0;
};

// Gives nothing when the stored text is not a complete request, which OnEnable, Withdraw and
// Reconcile take as "no withdrawal open".
std::optional<Pending> ReadPending() {
    auto json = online::ParseServerJson(eng::Prefs::GetString(keys::WithdrawPending, ""), 4096, 2);
    if (!json || !json->is_object()) return std::nullopt;
    Pending p;
    // at() throws on a missing member and get() on an unsuitable type; both errors derive from
    // json::exception, so one catch covers them.
    try {
        p.requestId = json->at("request_id").get<std::string>();
        p.type = json->at("type").get<std::string>();
        p.coins = json->at("coins").get<int>();
        p.inr = json->at("inr").get<float>();
        p.dollar = json->at("dollar").get<float>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    if (p.requestId.empty()) return std::nullopt;
    return p;
}

} // namespace

// Needs the five ad views and the panel to be set. The panel is activated last, when its content
// is filled in and its views are registered.
void FirstSceneController::ShowNativeAd(eng::mobileads::UnifiedNativeAd& ad) {
    adIcon->texture = ad.GetIconTexture();
    adChoices->texture = ad.GetAdChoicesLogoTexture();
    adHeadline->text = ad.GetHeadlineText();
    adAdvertiser->text = ad.GetAdvertiserText();
    adCallToAction->text = ad.GetCallToActionText();
    ad.RegisterIconImageGameObject(&adIcon->gameObject());
    ad.RegisterAdChoicesLogoGameObject(&adChoices->gameObject());
    ad.RegisterHeadlineTextGameObject(&adHeadline->gameObject());
    ad.RegisterCallToActionGameObject(&adCallToAction->gameObject());
    ad.RegisterAdvertiserTextGameObject(&adAdvertiser->gameObject());
    adNativePanel->SetActive(true);
}

void FirstSceneController::OnEnable() {
    Instance = eng::Ref<FirstSceneController>(this);
    // The hooks capture a Ref instead of a bare pointer, so walletExists can test it at each call.
    // showNativeAd makes no test of its own.
    AdScreens::walletExists = [self = Instance] { return static_cast<bool>(self); };
    AdScreens::showNativeAd = [self = Instance](eng::mobileads::UnifiedNativeAd& ad) {
        self->ShowNativeAd(ad);
    };
    // From now until a level starts, an arriving native ad goes onto this screen.
    AdController::home = true;
    // A request that was cut off could not lower the flag itself, and a flag left up would make
    // Withdraw refuse each press.
    m_sending = false;
    // The list has to be loaded before AddData_In_HistoryContent draws its rows, and before a
    // settled request appends to it.
    historyStatus->Load();
    StartCoroutine(RateRoutine(), "RateRoutine");
    if (ReadPending()) StartCoroutine(Reconcile(), "Reconcile");
    AddData_In_HistoryContent();
}

// Asks for the reward range and then the conversion rates, one after the other; a failure of the
// first does not stop the second. On a request error the shared values stay as they were, 0 at the
// start of the run.
eng::Routine FirstSceneController::RateRoutine() {
    const OnlineSettings& s = OnlineSettings::Current();
    const std::string product = eng::Http::EscapeQuery(s.productName);
    bool offline = false;

    auto range = eng::Http::Get(s.rewardHost + "/apps/reward.php?package_name=" + product,
                                Options(s.requestTimeoutSeconds));
    co_await range;
    if (!range->error().empty()) {
        eng::Log::Info("No Internet === ");
        // An error answer from a server that was reached does not count as offline; only a network
        // error does.
        offline = range->isNetworkError();
    } else if (!online::ReadRewardRange(range->text(), GlobalVariable::minReward,
                                        GlobalVariable::maxReward)) {
        eng::Log::Warning("reward range: the answer is no JSON object");
    }

    auto rates = eng::Http::Get(s.rewardHost + "/apps/converter.php?package_name=" + product,
                                Options(s.requestTimeoutSeconds));
    co_await rates;
    if (!rates->error().empty()) {
        eng::Log::Info("No Internet === ");
        // Keeps the first result: if the range request had no network and this one succeeds, the
        // note is still shown.
        offline = offline || rates->isNetworkError();
    } else if (!online::ReadRates(rates->text(), GlobalVariable::Rupees, GlobalVariable::Dollar)) {
        eng::Log::Warning("conversion rates: the answer is no JSON object");
    }
    SetOffline(offline);
}

void FirstSceneController::SetOffline(bool offline) {
    if (OfflineNote) OfflineNote->SetActive(offline);
}

// Reads the balance from the store again on each call, so a debit by Settle shows without any
// notification.
void FirstSceneController::Update() {
    if (m_msgHideAt > 0 && eng::Time::realtimeSinceStartup() >= m_msgHideAt) {
        // Back to 0, which means "not timed", so the toast is hidden once per message.
        m_msgHideAt = 0;
        if (msg) msg->SetActive(false);
    }
    const int coins = eng::Prefs::GetInt(keys::TotalCoins, 0);
    SetText(CoinTxt, std::to_string(coins));
    // The rates are per 1000 coins: at 10 rupees, 2500 coins give 10 * 2500 / 1000 = 25, shown as
    // "25.00 INR". Withdraw takes its amounts from these two members.
    Inr = GlobalVariable::Rupees * static_cast<float>(coins) / 1000.0f;
    Dollar = GlobalVariable::Dollar * static_cast<float>(coins) / 1000.0f;
    const std::string inr = Format("%.2f", Inr) + " INR";
    const std::string dollar = Format("%.3f", Dollar) + " $";
    SetText(INRText, inr);
    SetText(INRText1, inr);
    SetText(INRText2, inr);
    SetText(DollarText, dollar);
    SetText(DollarText1, dollar);
}

void FirstSceneController::OpenPayPal_Drawer() {
    Clear(PayPalId);
}

void FirstSceneController::OpenPaytm_Drawer() {
    Clear(PaytmNum);
}

void FirstSceneController::OpenBankTransfer_Drawer() {
    // Iterates over pointers, so that Clear works on the members themselves.
    for (auto* field : {&AccHolderName, &AccNo, &IFSCCode, &BankName})
        Clear(*field);
}

// The field is passed twice: as a required input to be checked, and as the text to be posted under
// the server's field name.
void FirstSceneController::PayPal_Withdraw() {
    Withdraw("PayPal", {PayPalId}, "Enter PayPal Id", {{"paypal_id", FieldText(PayPalId)}});
}

void FirstSceneController::Paytm_Withdraw() {
    Withdraw("Paytm", {PaytmNum}, "Enter Paytm Id", {{"paytm_number", FieldText(PaytmNum)}});
}

// All four fields are required; a single blank one stops the whole form.
void FirstSceneController::BankTransfer_Withdraw() {
    Withdraw("Bank", {AccHolderName, AccNo, IFSCCode, BankName}, "Some Field are empty",
             {{"holder", FieldText(AccHolderName)},
              {"account_no", FieldText(AccNo)},
              {"ifsc", FieldText(IFSCCode)},
              {"bank_name", FieldText(BankName)}});
}

// Checks run from the busy flag over the balance and the form to a kept request; each failure
// shows a toast and returns before a new request exists.
void FirstSceneController::Withdraw(const std::string& type,
                                    const std::vector<eng::Ref<eng::InputField>>& required,
                                    const std::string& emptyMessage,
                                    std::vector<std::pair<std::string, std::string>> account) {
    if (m_sending) {
        Msg_Display("Please wait, sending the last transfer");
        return;
    }
    const int coins = eng::Prefs::GetInt(keys::TotalCoins, 0);
    if (coins <= 0) {
        Msg_Display("No Enough Coin");
        return;
    }
    for (const auto& field : required)
        if (Empty(field)) {
            Msg_Display(emptyMessage);
            return;
        }
    // This press sends nothing, even if the check succeeds: the balance may change through it, so
    // the player has to press again.
    if (ReadPending()) {
        // An earlier request got no answer: settle it first, so a withdrawal the server recorded is
        // debited once.
        StartCoroutine(Reconcile(), "Reconcile");
        Msg_Display("Please wait, checking the last transfer");
        return;
    }
    Withdrawal w;
    w.requestId = NewRequestId();
    w.type = type;
    // The whole balance is withdrawn; there are no partial amounts.
    w.coins = coins;
    // The amounts of the screen's last frame: PayPal pays dollars, Paytm and bank pay rupees.
    w.inr = type == "PayPal" ? 0.f : Inr;
    w.dollar = type == "PayPal" ? Dollar : 0.f;
    w.account = std::move(account);
    StartCoroutine(Send(std::move(w)), "Send");
}

// Takes the withdrawal by value: a coroutine keeps its parameters in its own frame, while the
// caller's local is gone before the answer arrives.
eng::Routine FirstSceneController::Send(Withdrawal w) {
    const OnlineSettings& s = OnlineSettings::Current();
    const std::string target = s.rewardHost + kWithdrawPath;
    // Tested before the flag is raised and the request is stored, so a refusal here leaves nothing
    // to reconcile.
    if (!online::IsSecureOrLoopback(target)) {
        eng::Log::Warning("withdrawal not sent: account details go only over https (" + s.rewardHost + ")");
        Msg_Display("Transfer Failed, try again later");
        co_return;
    }
    // While this is up, Withdraw turns further presses away and Reconcile returns at once. It is
    // lowered right after the wait, ahead of the branches that return.
    m_sending = true;
    // Kept until the server answers; no account details in it.
    eng::Prefs::SetString(keys::WithdrawPending, nlohmann::json{{"request_id", w.requestId},
                                                                {"type", w.type},
                                                                {"coins", w.coins},
                                                                {"inr", w.inr},
                                                                {"dollar", w.dollar}}
                                                     .dump());
    // Amounts go out with the decimals of the screen: 25 rupees as "25.00", and the unused
    // currency as zero.
    eng::Http::Fields fields = {{"package_name", s.productName},
                                {"request_id", w.requestId},
                                {"method", w.type},
                                {"coins", std::to_string(w.coins)},
                                {"inr", Format("%.2f", w.inr)},
                                {"usd", Format("%.3f", w.dollar)}};
    // The account details join the posted fields only; the stored request above goes without them.
    fields.insert(fields.end(), w.account.begin(), w.account.end());
    Msg_Display("Sending...");
    // The request is already in the store here. If the app closes during the wait, the next
    // OnEnable finds it and starts Reconcile.
    auto request = eng::Http::PostForm(target, fields, Options(s.withdrawTimeoutSeconds));
    co_await request;
    m_sending = false;

    // Three outcomes: an unknown one, such as a 503, keeps the stored request; a refusal clears it
    // and leaves the coins alone; an acknowledgement goes on to Settle.
    if (request->isNetworkError() || request->responseCode() >= 500) {
        // No answer, or the server's own trouble: whether it was recorded is unknown; the kept request
        // is settled at the next opening (or the next press).
        eng::Log::Warning("withdrawal unanswered: " + request->error());
        Msg_Display("Transfer Failed, try again later");
        co_return;
    }
    auto answer = online::ReadWithdrawalAnswer(request->text());
    if (request->isHttpError() || !answer.acknowledged) {
        eng::Log::Warning("withdrawal refused: " +
                          (answer.message.empty() ? request->error() : answer.message));
        eng::Prefs::SetString(keys::WithdrawPending, "");
        Msg_Display("Transfer Refused");
        co_return;
    }
    eng::Log::Info("withdrawal " + answer.id + " acknowledged");
    // Passes the amounts that were sent, not Inr and Dollar, which Update may have changed during
    // the wait.
    Settle(w.type, w.coins, w.inr, w.dollar);
}

eng::Routine FirstSceneController::Reconcile() {
    auto pending = ReadPending();
    // Send stores its request before the answer is in. Asking about it at that moment could find
    // it unknown to the server and clear it too early.
    if (!pending || m_sending) co_return;
    const OnlineSettings& s = OnlineSettings::Current();
    m_sending = true;
    auto request = eng::Http::Get(s.rewardHost + kWithdrawPath +
                                      "?request_id=" + eng::Http::EscapeQuery(pending->requestId) +
                                      "&package_name=" + eng::Http::EscapeQuery(s.productName),
                                  Options(s.requestTimeoutSeconds));
    co_await request;
    m_sending = false;
    if (request->isNetworkError() || request->responseCode() >= 500) co_return; // ask again later
    auto answer = online::ReadWithdrawalAnswer(request->text());
    if (request->isHttpError() || !answer.acknowledged) {
        // The server never got it: nothing was paid, nothing is debited.
        eng::Log::Info("the unanswered withdrawal never reached the server");
        eng::Prefs::SetString(keys::WithdrawPending, "");
        co_return;
    }
    eng::Log::Info("withdrawal " + answer.id + " acknowledged");
    Settle(pending->type, pending->coins, pending->inr, pending->dollar);
}

// The common end of Send and Reconcile for an acknowledged withdrawal.
void FirstSceneController::Settle(const std::string& type, int coins, float inr, float dollar) {
    try {
        // Debit, record and clearing belong together: were the debit stored without the clearing,
        // the next Reconcile would debit the same request again.
        eng::Prefs::Atomic([&] {
            const int now = eng::Prefs::GetInt(keys::TotalCoins, 0);
            // Subtracts the requested coins instead of writing 0, so coins earned meanwhile stay:
            // 2500 now and 2000 requested leave 500. With only 1500 now, the result is held at 0.
            eng::Prefs::SetInt(keys::TotalCoins, std::max(0, now - coins));
            SaveData(0, type, inr, dollar, kProcessing);
            eng::Prefs::SetString(keys::WithdrawPending, "");
        });
    } catch (const std::exception& e) {
        // Nothing was stored; the kept request settles this withdrawal at the next opening.
        eng::Log::Error(std::string("withdrawal acknowledged but not stored: ") + e.what());
        // The transaction covers the store, not memory: SaveData may already have appended the
        // record and drawn its row, so both are rebuilt from the store.
        historyStatus->Load();
        AddData_In_HistoryContent();
        Msg_Display("Transfer Failed, try again later");
        return;
    }
    Msg_Display("Transfer Successfully");
}

void FirstSceneController::Msg_Display(const std::string& text) {
    if (!msg) {
        eng::Log::Info(text);
        return;
    }
    if (auto label = msg->child(0).GetComponent<eng::Text>()) label->text = text;
    // Switching off and on makes a toast that is already visible start afresh.
    msg->SetActive(false);
    msg->SetActive(true);
    // Overwrites an earlier deadline: with 2.5 s, a second message 1 s after the first stays until
    // 3.5 s.
    m_msgHideAt = msgSeconds > 0 ? eng::Time::realtimeSinceStartup() + msgSeconds : 0;
}

void FirstSceneController::SaveData(int, const std::string& type, float inr, float dollar,
                                    const std::string& status) {
    History h;
    // The number comes from the list and not from the unnamed first argument: after three records
    // the new one is 4.
    h.No = static_cast<int>(historyStatus->history.size()) + 1;
    h.withdrawType = type;
    h.INR = inr;
    h.Dollar = dollar;
    h.WithdrawalStatus = status;
    historyStatus->history.push_back(h);
    // Inside a transaction no warning is logged here; Settle reports a failed transaction in its
    // catch.
    if (!eng::Prefs::SetString(keys::WithdrawHistory, historyStatus->ToJson()) &&
        !eng::Prefs::Current().InAtomic())
        eng::Log::Warning("the withdrawal list was not stored");
    AddData_In_HistoryContent();
}

// Rebuilds all rows instead of adding one. Old rows go even when there is no template to draw new
// ones from.
void FirstSceneController::AddData_In_HistoryContent() {
    if (!HistoryContent) return;
    for (std::size_t c = 0; c < HistoryContent->childCount(); ++c)
        eng::Destroy(HistoryContent->child(c));
    if (!HistoryPrefab) return;
    // Rows stack down from the template's place, one row height apart; when the list holds more than
    // fit, the newest are shown.
    auto* prefabRect = dynamic_cast<eng::RectTransform*>(&HistoryPrefab->transform());
    auto* contentRect = dynamic_cast<eng::RectTransform*>(&HistoryContent->transform());
    const float rowHeight = prefabRect ? prefabRect->sizeDelta.y : 0.f;
    const float room = contentRect ? contentRect->rect().height : 0.f;
    const auto& list = historyStatus->history;
    std::size_t first = 0;
    if (rowHeight > 0 && room > 0) {
        // A room of 500 and rows of 120 give 4 rows, so a list of 7 starts at index 3. The minimum
        // of 1 keeps the newest record visible in a very small area.
        const auto fit = static_cast<std::size_t>(std::max(1.f, room / rowHeight));
        if (list.size() > fit) first = list.size() - fit;
    }
    for (std::size_t k = first; k < list.size(); ++k) {
        const History& h = list[k];
        auto row = eng::Instantiate(*HistoryPrefab, HistoryContent.get());
        if (!row) continue;
        row->transform().SetLocalScale(eng::Vector3::one());
        // Subtracting moves down: with rows of 120, the third one sits 240 below the template. The
        // offset counts from `first`, so the first row shown takes the template's place.
        if (auto* rect = dynamic_cast<eng::RectTransform*>(&row->transform()); rect && prefabRect)
            rect->SetAnchoredPosition(prefabRect->anchoredPosition() -
                                      eng::Vector2{0, rowHeight * static_cast<float>(k - first)});
        // The template is kept inactive, so its copy has to be switched on.
        row->SetActive(true);
        // The order has to match the five text children of the row template.
        const std::string texts[] = {std::to_string(h.No) + ".", h.withdrawType, Format("%.2f", h.INR),
                                     Format("%.3f", h.Dollar), h.WithdrawalStatus};
        for (std::size_t t = 0; t < 5; ++t)
            if (auto text = row->child(t).GetComponent<eng::Text>()) text->text = texts[t];
    }
}

void FirstSceneController::Yes() {
    eng::Os::Quit();
}

// Without an ExitPanel the press has no effect.
void FirstSceneController::No() {
    if (ExitPanel) ExitPanel->SetActive(false);
}

} // namespace game
