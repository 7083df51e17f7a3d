// The top of the display tree and the touch dispatcher.
//
// Hit testing runs front to back over objects with a touch listener: an object is a candidate
// when it, and every ancestor, is visible with an alpha above 0 (0.01 counts) and is hit-testable,
// and the point lies in its transformed box. A group is hit through its children, after them.
// Listeners are called in that order until one returns true. An object with the focus of a touch
// gets that touch's later phases directly. A scroll view is always a candidate inside its
// rectangle (its drag handling is its listener); a group that is not hit-testable hides its children.
#pragma once

#include <map>
#include <string>
#include <memory>
#include <vector>

#include "platform/Group.h"
#include "platform/Touch.h"

namespace platform {

class Stage {
public:
    explicit Stage(Size contentSize);

    Group& root() { return *m_root; }
    const std::shared_ptr<Group>& rootPtr() const { return m_root; }
    Size contentSize() const { return m_contentSize; }

    // Delivers one phase of a touch at a content point.
    void dispatchTouch(TouchPhase phase, Point point, int touchId = 0);

    // Later phases of the touch go to this object alone (null gives the touch back to hit testing).
    void setFocus(const DisplayObjectPtr& object, int touchId = 0);
    DisplayObjectPtr focus(int touchId = 0) const;

    // Candidates under a point, front to back (objects with listeners only).
    std::vector<DisplayObjectPtr> hitTest(Point point) const;
    // The frontmost visible object with this name, or null; used by the test harness and driver.
    DisplayObjectPtr findFrontmost(const std::string& name) const;

    // Calls the object's listener (a scroll view's own drag handling first) with event.target set.
    static bool deliver(const DisplayObjectPtr& object, TouchEvent event);

private:
    struct ActiveTouch {
        Point start;
        std::weak_ptr<DisplayObject> focus;
        std::weak_ptr<DisplayObject> beganOn; // the object that consumed "began"
        bool focusSet = false;                // setFocus() chose the focus during this touch
    };
    bool deliverToCandidates(const TouchEvent& event, std::shared_ptr<DisplayObject>* consumer);
    void deliverFollowing(const TouchEvent& event, ActiveTouch* touch);
    std::shared_ptr<Group> m_root;
    Size m_contentSize;
    std::map<int, ActiveTouch> m_touches;
};

} // namespace platform
