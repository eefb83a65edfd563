// Composed preference keys are a fixed word and a plain decimal number.
#include "state/Keys.h"

#include <gtest/gtest.h>

namespace keys = game::keys;

// Each case pairs a key made by a helper with the exact text it must give, so a change in word
// order or separator fails here. The number can stand before the word, after it or on both sides:
// CarRing(12, 3) gives "12Ring3", LockLevelID(40) gives "LockLevelID40".
TEST(Keys, ComposedNamesUsePlainDecimalNumbers) {
    struct Case {
        std::string key, expected;
    };
    // Zeros and two-digit numbers are both present, since a zero must not be dropped and nothing
    // may be padded. CarSpoilerID and NeonClr also take text, which goes in unchanged.
    const Case cases[] = {
        {keys::CarRing(12, 3), "12Ring3"},
        {keys::CarSpoiler(0, 0), "0Spoiler0"},
        {keys::CarMirror(9, 0), "9Mirror0"},
        {keys::CarColor(2, 11), "2Color11"},
        {keys::CarNeon(1, 7), "1Neon7"},
        {keys::CarRingID(12), "12RingID"},
        {keys::CarSpoilerID("Car5"), "Car5SpoilerID"},
        {keys::CarMirrorID(0), "0MirrorID"},
        {keys::LockLevelID(40), "LockLevelID40"},
        {keys::LockLevelID(0), "LockLevelID0"},
        {keys::LockLevelID(50), "LockLevelID50"},
        {keys::GameOverCount(0), "GameOverCount_L0"},
        {keys::GameOverCount(3), "GameOverCount_L3"},
        {keys::Car(0), "Car0"},
        {keys::ColorCar(1), "ColorCar1"},
        {keys::NeonClr("Lambo"), "NeonClrLambo"},
        {keys::NeonClr(4), "NeonClr4"},
        {keys::Engine(10), "Engine10"},
        {keys::Speed(2), "Speed2"},
        {keys::Brake(0), "Brake0"},
        {keys::BMinutes(9), "BMinutes9"},
        {keys::ISeconds(0), "ISeconds0"},
        {keys::EMinutes(4), "EMinutes4"},
        {keys::ASeconds(5), "ASeconds5"},
        {keys::SMinutes(1), "SMinutes1"},
        {keys::MoreAppName(0), "MoreAppName0"},
        {keys::MoreAppPkgName(14), "MoreAppPkgName14"},
        {keys::Applink(2), "Applink2"},
        {keys::MoreAppLink(3), "MoreAppLink3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, c.expected);
}
