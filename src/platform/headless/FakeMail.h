// Records composed mails; setCanCompose(false) plays a device without a mail app.
#pragma once

#include <string>
#include <vector>

#include "platform/Services.h"

namespace platform::headless {

// Each compose call appends its arguments to a list that nothing here clears, then returns the
// current flag, so a test reads the attempts back in call order.
class FakeMail : public Mail {
public:
    struct Composed {
        std::vector<std::string> to;
        std::string subject;
        std::string body;
    };
    bool compose(const std::vector<std::string>& to, const std::string& subject, const std::string& body) override {
        // Recorded whatever the flag says: a compose that returns false is listed too, so the
        // list's size counts attempts, not successes.
        m_composed.push_back({to, subject, body});
        return m_canCompose;
    }
    void setCanCompose(bool can) { m_canCompose = can; }
    const std::vector<Composed>& composed() const { return m_composed; }

private:
    std::vector<Composed> m_composed;
    bool m_canCompose = true;
};

} // namespace platform::headless
