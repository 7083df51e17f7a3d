// A small content server on 127.0.0.1 for the library's tests: the catalogue list and the
// pictures below "/lumetta/", answered as each test scripts them, and a record of every request
// target as it arrived (before the server decoded it). Pictures not scripted get a real PNG;
// anything outside "/lumetta/" gets 404.
//
//   ContentServer server;
//   server.setList(R"([{"id":"a","language":"ru","device":"iPad","pk":1,...}])");
//   server.script("/lumetta/1/thumbnail", {.status = 404});
//   AppHarness app({.realHttp = true, .settings = server.settings()});
#pragma once

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "LocalServer.h"
#include "AppHarness.h"
#include "shell/Settings.h"

namespace lumetta::testing {

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A picture that decodes: one of the seeded thumbnails of the build's resources.
inline std::string pngBytes() { return readBytes(AppHarness::resourcesDir() + "/1280x800/ru/forcopy/1.res"); }

class ContentServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
        std::string type = "image/png";
    };

    ContentServer() {
        m_png = pngBytes();
        m_server.http.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            const Answer answer = answerFor(req.target);
            res.status = answer.status;
            res.set_content(answer.body, answer.type);
        });
        m_server.start();
    }

    std::string base() const { return m_server.url(""); }
    Settings settings() const {
        Settings s;
        s.serverBase = base();
        s.probeLink = base() + "/probe";
        return s;
    }

    void setList(std::string body, int status = 200) {
        std::lock_guard lock(m_mutex);
        m_list = {.status = status, .body = std::move(body), .type = "application/json"};
    }
    void script(const std::string& target, Answer answer) {
        std::lock_guard lock(m_mutex);
        m_scripted[target] = std::move(answer);
    }
    std::vector<std::string> targets() const {
        std::lock_guard lock(m_mutex);
        return m_targets;
    }
    int count(const std::string& target) const {
        int n = 0;
        for (const auto& t : targets()) n += t == target;
        return n;
    }
    // Requests for pictures (below "/lumetta/"), in the order they came; the app's other lists
    // (the cross-promotion banner's, for one) are not counted.
    std::vector<std::string> pictureTargets() const {
        std::vector<std::string> out;
        for (const auto& t : targets())
            if (t != "/lumetta/" && t.rfind("/lumetta/", 0) == 0) out.push_back(t);
        return out;
    }

private:
    Answer answerFor(const std::string& target) {
        std::lock_guard lock(m_mutex);
        m_targets.push_back(target);
        if (target == "/lumetta/") return m_list;
        if (auto it = m_scripted.find(target); it != m_scripted.end()) return it->second;
        if (target.rfind("/lumetta/", 0) == 0) return {.status = 200, .body = m_png};
        return {.status = 404, .body = "Not found", .type = "text/plain"};
    }

    LocalServer m_server;
    mutable std::mutex m_mutex;
    Answer m_list{.status = 200, .body = "[]", .type = "application/json"};
    std::map<std::string, Answer> m_scripted;
    std::vector<std::string> m_targets;
    std::string m_png;
};

// Runs frames of the virtual clock with short real pauses until `done` holds: real sockets need
// real time, but a test must never hang.
inline bool runUntil(AppHarness& app, const std::function<bool()>& done, int maxFrames = 1500) {
    for (int i = 0; i < maxFrames; ++i) {
        app.advance(1000.0 / 60);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// One catalogue item as the server lists it.
inline std::string item(const std::string& id, const std::string& pk, const std::string& language = "ru",
                        const std::string& device = "iPad") {
    return R"({"id":")" + id + R"(","pk":)" + pk + R"(,"language":")" + language + R"(","device":")" + device +
           R"(","title":"Заголовок )" + id + R"(","description":"Описание )" + id + R"("})";
}

} // namespace lumetta::testing
