#pragma once
// The reward wallet screen: the coin balance as rupees and dollars (rates from the reward server),
// withdrawal forms for PayPal, Paytm and bank transfer, the list of withdrawals, the native ad panel
// the ad-network manager fills, and an exit confirmation.
//
// A withdrawal is sent to the reward server (https, or plain http on this machine only). Only when
// the server acknowledges it are the coins debited and the record stored, together in one store
// transaction; the list lives in the store, so it survives a restart. Any failure shows a toast and
// changes nothing. The request carries an id of its own; the id of an unanswered request is kept
// (without account details), and the next opening of the screen asks the server whether it arrived,
// so a withdrawal the server recorded is always debited once and never twice.
#include <string>
#include <vector>

#include "online/GlobalValue.h"
#include "platform/core/Component.h"
#include "platform/core/Coroutine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace eng::mobileads {
class UnifiedNativeAd;
}

namespace game {

class FirstSceneController : public eng::Behaviour {
    COMPONENT(FirstSceneController)
  public:
    /// The wallet screen that started last.
    static inline eng::Ref<FirstSceneController> Instance;

    // Authored: balance texts.
    eng::Ref<eng::Text> CoinTxt;
    eng::Ref<eng::Text> INRText, INRText1, INRText2;
    eng::Ref<eng::Text> DollarText, DollarText1;
    // Authored: the withdrawal forms.
    eng::Ref<eng::InputField> PayPalId;
    eng::Ref<eng::InputField> PaytmNum;
    eng::Ref<eng::InputField> AccHolderName, AccNo, IFSCCode, BankName;
    // Authored: panels.
    eng::Ref<eng::GameObject> ExitPanel;
    eng::Ref<eng::GameObject> WithDrawPanel;
    eng::Ref<eng::GameObject> msg; ///< the toast; its first child holds the message text
    eng::Ref<eng::GameObject> HistoryContent;
    eng::Ref<eng::GameObject> HistoryPrefab; ///< one history row with five text children (kept inactive)
    /// Shown while the reward server cannot be reached (may be unset).
    eng::Ref<eng::GameObject> OfflineNote;
    /// Seconds (real time) a toast stays up; 0 keeps it until the next one.
    float msgSeconds = 2.5f;
    // Authored: the native-ad panel the ad-network manager fills.
    eng::Ref<eng::GameObject> adNativePanel; ///< activated once a native ad is on it
    eng::Ref<eng::RawImage> adIcon;          ///< the ad's icon
    eng::Ref<eng::RawImage> adChoices;       ///< the AdChoices logo
    eng::Ref<eng::Text> adHeadline;
    eng::Ref<eng::Text> adCallToAction;
    eng::Ref<eng::Text> adAdvertiser;

    // Run-time state.
    GlobalValue* historyStatus = &GlobalValue::Shared(); ///< the shared withdrawal list
    float Inr = 0;                                       ///< current balance in rupees
    float Dollar = 0;                                    ///< current balance in dollars

    void Fields(eng::FieldVisitor& v) override {
        v(FIELD(CoinTxt));
        v(FIELD(INRText));
        v(FIELD(INRText1));
        v(FIELD(INRText2));
        v(FIELD(DollarText));
        v(FIELD(DollarText1));
        v(FIELD(PayPalId));
        v(FIELD(PaytmNum));
        v(FIELD(AccHolderName));
        v(FIELD(AccNo));
        v(FIELD(IFSCCode));
        v(FIELD(BankName));
        v(FIELD(ExitPanel));
        v(FIELD(WithDrawPanel));
        v(FIELD(msg));
        v(FIELD(HistoryContent));
        v(FIELD(HistoryPrefab));
        v(FIELD(OfflineNote));
        v(FIELD(msgSeconds));
        v(FIELD(adNativePanel));
        v(FIELD(adIcon));
        v(FIELD(adChoices));
        v(FIELD(adHeadline));
        v(FIELD(adCallToAction));
        v(FIELD(adAdvertiser));
    }
    /// The screen starts each time it is opened: rates fetched again, the list rebuilt from the store.
    void OnEnable() override;
    /// Puts a native ad on the ad panel and registers the panel's views with it.
    void ShowNativeAd(eng::mobileads::UnifiedNativeAd& ad);
    void Update() override;

    void OpenPayPal_Drawer();
    void OpenPaytm_Drawer();
    void OpenBankTransfer_Drawer();
    void PayPal_Withdraw();
    void Paytm_Withdraw();
    void BankTransfer_Withdraw();
    /// Puts `text` into the toast and restarts its appearance.
    void Msg_Display(const std::string& text);
    /// Appends a record (numbered by the list) to the list and the store and rebuilds the rows.
    void SaveData(int no, const std::string& type, float inr, float dollar, const std::string& status);
    void AddData_In_HistoryContent();
    void Yes();
    void No();

    /// A withdrawal is on its way to the server (further presses wait for its answer).
    bool sending() const { return m_sending; }

    static void Operations(eng::OperationTable<FirstSceneController>& ops) {
        ops.Add("OpenPayPal_Drawer", &FirstSceneController::OpenPayPal_Drawer);
        ops.Add("OpenPaytm_Drawer", &FirstSceneController::OpenPaytm_Drawer);
        ops.Add("OpenBankTransfer_Drawer", &FirstSceneController::OpenBankTransfer_Drawer);
        ops.Add("PayPal_Withdraw", &FirstSceneController::PayPal_Withdraw);
        ops.Add("Paytm_Withdraw", &FirstSceneController::Paytm_Withdraw);
        ops.Add("BankTransfer_Withdraw", &FirstSceneController::BankTransfer_Withdraw);
        ops.Add("Msg_Display", &FirstSceneController::Msg_Display);
        ops.Add("AddData_In_HistoryContent", &FirstSceneController::AddData_In_HistoryContent);
        ops.Add("Yes", &FirstSceneController::Yes);
        ops.Add("No", &FirstSceneController::No);
    }

  private:
    struct Withdrawal {
        std::string requestId;
        std::string type; ///< "PayPal", "Paytm", "Bank"
        int coins = 0;
        float inr = 0;
        float dollar = 0;
        std::vector<std::pair<std::string, std::string>> account; ///< form fields, never stored
    };
    eng::Routine RateRoutine();
    eng::Routine Send(Withdrawal w);
    /// Asks the server about the kept unanswered withdrawal, and settles it.
    eng::Routine Reconcile();
    void Withdraw(const std::string& type, const std::vector<eng::Ref<eng::InputField>>& required,
                  const std::string& emptyMessage, std::vector<std::pair<std::string, std::string>> account);
    /// Debits the coins and stores the record in one transaction; clears the kept request.
    void Settle(const std::string& type, int coins, float inr, float dollar);
    void SetOffline(bool offline);

    bool m_sending = false;
    double m_msgHideAt = 0; ///< real time at which the toast goes (0: not timed)
};

} // namespace game
