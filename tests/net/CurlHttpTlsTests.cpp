// HTTPS against a local server with a certificate made for the test: the client trusts what the
// CA bundle of its options names, and never an address the certificate does not cover.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "platform/net/CurlHttp.h"

using namespace nettest;

namespace {

// A self-signed certificate for `altName` (e.g. "IP:127.0.0.1"); false when openssl fails.
bool makeCertificate(const fs::path& dir, const std::string& stem, const std::string& altName) {
    // The certificate signs itself, so its .pem file can also serve as the bundle that trusts it.
    // The key is left without a passphrase, since the server loads it unattended. The alternative
    // name goes into the shell command without quotes, so it must not contain spaces or shell
    // characters.
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                " -subj /CN=lumetta-test -addext subjectAltName=" + altName +
                                " -keyout '" + (dir / (stem + ".key")).string() + "' -out '" +
                                (dir / (stem + ".pem")).string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

struct TlsServer {
    TlsServer(const fs::path& cert, const fs::path& key) : http(cert.c_str(), key.c_str()) {
        http.Get("/lumetta/", [](const httplib::Request&, httplib::Response& res) { res.set_content("[]", "application/json"); });
        // Binding comes before the thread starts, so the port is known as soon as the constructor
        // returns.
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        // Waits at most 400 times 5 ms, two seconds, and does not report a failure; the test
        // checks is_running itself.
        for (int i = 0; i < 400 && !http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~TlsServer() {
        // Stopping makes the listening call return so that the join can finish. Destroying a
        // thread that is still joinable would end the program.
        http.stop();
        if (thread.joinable()) thread.join();
    }
    httplib::SSLServer http;
    int port = 0;
    std::thread thread;
};

TEST(CurlHttpTls, TrustsOnlyTheNamedBundleAndAlwaysChecksTheAddress) {
    ScratchDir dir;
    ASSERT_TRUE(makeCertificate(dir.path, "local", "IP:127.0.0.1"));
    ASSERT_TRUE(makeCertificate(dir.path, "other", "DNS:other.invalid"));
    struct Case {
        const char* name;
        const char* serverCert; // stem
        std::string caFile;
        bool ok;
    };
    // In the third row the bundle does contain the server's certificate, so the mismatch of the
    // address is the one reason left to refuse it. The file none.pem is not created.
    const Case cases[] = {
        {"system store: a self-signed certificate is refused", "local", "", false},
        {"the bundle names it: trusted", "local", (dir.path / "local.pem").string(), true},
        {"trusted but for another address: refused", "other", (dir.path / "other.pem").string(), false},
        {"a missing bundle: refused, never unchecked", "local", (dir.path / "none.pem").string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TlsServer server(dir.path / (std::string(c.serverCert) + ".pem"), dir.path / (std::string(c.serverCert) + ".key"));
        // Without this check a server that failed to start would look like a refused certificate,
        // and the rows that expect a refusal would pass for the wrong reason.
        ASSERT_TRUE(server.http.is_running());
        platform::Runtime runtime{{1280, 800}};
        platform::net::CurlHttp http{runtime, {.caFile = c.caFile}};
        const auto response =
            runRequest(http, runtime, {.url = "https://127.0.0.1:" + std::to_string(server.port) + "/lumetta/"});
        ASSERT_TRUE(response);
        EXPECT_EQ(!response->isNetworkError, c.ok) << response->errorMessage;
        if (c.ok) {
            EXPECT_EQ(response->status, 200);
            EXPECT_EQ(response->body, "[]");
        }
    }
}

} // namespace
