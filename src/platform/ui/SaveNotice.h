#pragma once
// SaveNotice: tells the player once a run that progress is not being saved ("Progress can't be
// saved: the disk is full"), as a label across the top of the window for a few seconds of real
// time. The preference store says why (PreferenceStore::saveError); the log has the details.
#include <string>

#include "platform/core/Runtime.h"

namespace eng {

class SaveNotice : public Subsystem {
  public:
    /// How long the notice stays up (seconds of real time, whatever the time scale).
    static constexpr float kSeconds = 6.0f;
    static constexpr const char* kPrefix = "Progress can't be saved: ";

    const char* name() const override { return "SaveNotice"; }
    void AfterLateUpdate() override;

  private:
    std::string m_text;
    float m_left = 0; // seconds still shown
};

} // namespace eng
