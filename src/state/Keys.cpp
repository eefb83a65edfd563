/*
 * Builds the composed preference keys by joining a fixed word with a number or a string. The
 * results are the names that values are saved under, so changing a word or the order of the parts
 * cuts the game off from values already stored. Numbers are not range-checked here.
 */
#include "state/Keys.h"

namespace game::keys {
namespace {
// Decimal without padding or separator: ("BMinutes", 7) gives "BMinutes7", and -1 would give
// "BMinutes-1".
std::string Join(std::string_view word, int n) {
    return std::string(word) + std::to_string(n);
}
std::string Join(std::string_view word, std::string_view s) {
    return std::string(word) + std::string(s);
}
// The word between the numbers keeps them apart: car 1 with item 23 gives "1Ring23", car 12 with
// item 3 gives "12Ring3".
std::string Item(int c, std::string_view kind, int n) {
    return std::to_string(c) + std::string(kind) + std::to_string(n);
}
} // namespace

std::string LockLevelID(int g) {
    return Join("LockLevelID", g);
}
std::string BMinutes(int n) {
    return Join("BMinutes", n);
}
std::string BSeconds(int n) {
    return Join("BSeconds", n);
}
std::string IMinutes(int n) {
    return Join("IMinutes", n);
}
std::string ISeconds(int n) {
    return Join("ISeconds", n);
}
std::string EMinutes(int n) {
    return Join("EMinutes", n);
}
std::string ESeconds(int n) {
    return Join("ESeconds", n);
}
std::string AMinutes(int n) {
    return Join("AMinutes", n);
}
std::string ASeconds(int n) {
    return Join("ASeconds", n);
}
std::string SMinutes(int n) {
    return Join("SMinutes", n);
}
std::string SSeconds(int n) {
    return Join("SSeconds", n);
}

std::string GameOverCount(int n) {
    return Join("GameOverCount_L", n);
}

std::string Car(int c) {
    return Join("Car", c);
}
std::string CarRing(int c, int n) {
    return Item(c, "Ring", n);
}
std::string CarSpoiler(int c, int n) {
    return Item(c, "Spoiler", n);
}
std::string CarMirror(int c, int n) {
    return Item(c, "Mirror", n);
}
// Not to be confused with ColorCar: CarColor(12, 3) is "12Color3", an owned item, while
// ColorCar(12) is "ColorCar12", the paint in use.
std::string CarColor(int c, int n) {
    return Item(c, "Color", n);
}
std::string CarNeon(int c, int n) {
    return Item(c, "Neon", n);
}
std::string CarRingID(int c) {
    return std::to_string(c) + "RingID";
}
std::string CarSpoilerID(int c) {
    return std::to_string(c) + "SpoilerID";
}
std::string CarMirrorID(int c) {
    return std::to_string(c) + "MirrorID";
}
// Matches the int form only when the string is the plain decimal number: "12" gives "12RingID" as
// 12 does, but "012" gives a different key.
std::string CarRingID(std::string_view car) {
    return std::string(car) + "RingID";
}
std::string CarSpoilerID(std::string_view car) {
    return std::string(car) + "SpoilerID";
}
std::string CarMirrorID(std::string_view car) {
    return std::string(car) + "MirrorID";
}
std::string ColorCar(int c) {
    return Join("ColorCar", c);
}
std::string ColorCar(std::string_view car) {
    return Join("ColorCar", car);
}
std::string NeonClr(std::string_view s) {
    return Join("NeonClr", s);
}
std::string NeonClr(int c) {
    return Join("NeonClr", c);
}

std::string Engine(int c) {
    return Join("Engine", c);
}
std::string Speed(int c) {
    return Join("Speed", c);
}
std::string Brake(int c) {
    return Join("Brake", c);
}

std::string MoreAppName(int i) {
    return Join("MoreAppName", i);
}
std::string MoreAppPkgName(int i) {
    return Join("MoreAppPkgName", i);
}
std::string Applink(int i) {
    return Join("Applink", i);
}
// A separate series from Applink: index 2 gives "MoreAppLink2" here and "Applink2" there.
std::string MoreAppLink(int i) {
    return Join("MoreAppLink", i);
}

} // namespace game::keys
