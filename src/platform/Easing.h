// Easing curves as pure functions of normalised time t in [0, 1].
// A transition only remaps its progress through one of these:
//   double p = ease(Easing::OutBack, elapsed / duration);
#pragma once

namespace platform {

enum class Easing { Linear, OutBack, InBack };

// Overshoot of the back curves; the conventional value (about 10% past the target).
inline constexpr double kBackOvershoot = 1.70158;

inline double easeLinear(double t) { return t; }

inline double easeInBack(double t) {
    const double s = kBackOvershoot;
    return t * t * ((s + 1) * t - s);
}

inline double easeOutBack(double t) {
    const double s = kBackOvershoot;
    const double u = t - 1;
    return u * u * ((s + 1) * u + s) + 1;
}

inline double ease(Easing easing, double t) {
    switch (easing) {
    case Easing::OutBack: return easeOutBack(t);
    case Easing::InBack: return easeInBack(t);
    case Easing::Linear: break;
    }
    return easeLinear(t);
}

} // namespace platform
