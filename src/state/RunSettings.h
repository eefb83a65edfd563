#pragma once
// Settings that start as the build's (T::FromBuild()) and live on as one run-time copy, which tests
// point at their own servers and put back with Reset().
namespace game {

template <class T>
struct RunSettings {
    /// The settings in use (the build's until something changes them).
    static T& Current() {
        static T settings = T::FromBuild();
        return settings;
    }
    static void Reset() { Current() = T::FromBuild(); }
};

} // namespace game
