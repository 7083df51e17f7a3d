// Touch events as listeners see them. Points are in content units.
#pragma once

#include <functional>
#include <memory>

#include "platform/Geometry.h"

namespace platform {

class DisplayObject;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    Point point;        // where the finger is now
    Point start;        // where this touch began
    int id = 0;         // one id per finger, the same for all phases of a touch
    std::shared_ptr<DisplayObject> target; // the object whose listener is called
};

using TouchListener = std::function<bool(const TouchEvent&)>;

} // namespace platform
