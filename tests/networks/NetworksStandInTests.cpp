// What the networks' stand-in answers: the VK authorize redirect and its refusals, the wall
// post and its errors, the Facebook login, feed and logout, the push relay.
#include <gtest/gtest.h>

#include "NetworksStandIn.h"

namespace {

using lumetta::networks::Answer;
using lumetta::networks::NetworksStandIn;
using lumetta::networks::Request;

const std::string kRedirect = "http://127.0.0.1:1/vk/blank.html";

Request authorize(std::map<std::string, std::string> overrides = {}) {
    std::map<std::string, std::string> q = {{"client_id", "4718203"}, {"scope", "wall,photos"}, {"redirect_uri", kRedirect},
                                            {"display", "touch"}, {"response_type", "token"}, {"state", "s1"}};
    // An override replaces one default and leaves the rest valid: {"client_id", "12"} changes the
    // client alone, so a refusal can be pinned on that field.
    for (auto& [k, v] : overrides) q[k] = v;
    return {.method = "GET", .path = "/vk/oauth/authorize", .query = q};
}

std::map<std::string, std::string> fragmentOf(const Answer& a) {
    // at() throws when there is no Location header, so an answer that isn't a redirect fails the
    // test here.
    const auto location = a.headers.at("Location");
    std::map<std::string, std::string> out;
    // For "…/blank.html#error=x&state=s1" this keeps "error=x&state=s1", which parseForm splits
    // into pairs.
    const auto fragment = location.substr(location.find('#') + 1);
    for (const auto& [k, v] : lumetta::networks::parseForm(fragment)) out[k] = v;
    return out;
}

TEST(VkStandIn, RedirectsBackWithATokenAndTheState) {
    NetworksStandIn standIn({});
    const auto a = standIn.handle(authorize());
    ASSERT_EQ(a.status, 302);
    // rfind with position 0 matches only at the very start, so this checks a prefix: the token
    // must be the fragment's first field.
    EXPECT_EQ(a.headers.at("Location").rfind(kRedirect + "#access_token=", 0), 0u);
    const auto f = fragmentOf(a);
    EXPECT_EQ(f.at("user_id"), "1000001");
    EXPECT_EQ(f.at("state"), "s1");
    EXPECT_EQ(f.at("access_token").size(), 64u);
}

TEST(VkStandIn, RefusesBadRequestsAndCanPlayADenyingUser) {
    NetworksStandIn standIn({});
    const std::map<std::string, std::string> bad[] = {
        {{"redirect_uri", "https://evil.example/steal"}}, {{"client_id", "12"}}, {{"response_type", "code"}}};
    for (const auto& b : bad) EXPECT_EQ(standIn.handle(authorize(b)).status, 400);

    NetworksStandIn denying({.refuseVk = true});
    // A denying user is not a bad request: the answer is still a redirect, with the error in the
    // fragment where the token would be.
    const auto f = fragmentOf(denying.handle(authorize()));
    EXPECT_EQ(f.at("error"), "access_denied");
    EXPECT_EQ(f.count("access_token"), 0u);
}

TEST(VkStandIn, PostsOnlyWithALiveTokenOfTheOwner) {
    // With a lifetime of 86400 seconds the token outlasts the test; with 0 it is issued normally
    // but is already expired when first used.
    for (const int lifetime : {86400, 0}) {
        NetworksStandIn standIn({.tokenLifetimeSeconds = lifetime});
        const auto token = fragmentOf(standIn.handle(authorize())).at("access_token");
        const auto post = [&](std::string owner, std::string tok, std::string message) {
            // Success and refusal are both read from the JSON body, under "response" or "error",
            // so the status isn't looked at.
            return nlohmann::json::parse(standIn.handle({.method = "POST",
                                                         .path = "/vk/method/wall.post",
                                                         .query = {{"owner_id", owner},
                                                                   {"access_token", tok},
                                                                   {"message", message},
                                                                   {"attachment", "https://s/d?id=x"}}})
                                             .body);
        };
        if (lifetime == 0) {
            EXPECT_EQ(post("1000001", token, "hi")["error"]["error_code"], 5) << "expired";
            continue;
        }
        EXPECT_EQ(post("1000001", token, "\n\nПривет")["response"]["post_id"], 1);
        EXPECT_EQ(post("1000001", "forged", "hi")["error"]["error_code"], 5);
        // The token is live here but belongs to user 1000001, so the error differs from the one
        // for an unknown token.
        EXPECT_EQ(post("42", token, "hi")["error"]["error_code"], 214);
        const auto posts = standIn.vkPosts();
        // Three posts were tried and one was accepted; refused ones must leave nothing behind.
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0]["message"], "\n\nПривет");
        EXPECT_EQ(posts[0]["attachment"], "https://s/d?id=x");
    }
}

TEST(FacebookStandIn, LogsInPostsWithTheSessionAndLogsOut) {
    NetworksStandIn standIn({});
    const auto login = [&](std::string appId, std::string permissions) {
        return standIn.handle({.method = "POST", .path = "/facebook/login",
                               .form = {{"app_id", appId}, {"permissions", permissions}}});
    };
    EXPECT_EQ(login("1", "publish_stream").status, 400);
    // The app id is right this time, so the 403 comes from the missing publish_stream permission,
    // while the unknown app above gives 400.
    EXPECT_EQ(login("536120984417702", "email").status, 403);
    const auto ok = login("536120984417702", "publish_stream");
    ASSERT_EQ(ok.status, 200);
    const auto session = nlohmann::json::parse(ok.body)["access_token"].get<std::string>();
    const auto feed = [&](std::string bearer) {
        return standIn.handle({.method = "POST", .path = "/facebook/me/feed",
                               .form = {{"message", "m"}, {"name", "n"}, {"link", "l"}},
                               .headers = {{"authorization", "Bearer " + bearer}}});
    };
    EXPECT_EQ(feed(session).status, 200);
    EXPECT_EQ(feed("forged").status, 400);
    standIn.handle({.method = "POST", .path = "/facebook/logout", .headers = {{"authorization", "Bearer " + session}}});
    EXPECT_EQ(feed(session).status, 400) << "the session ended";
    // Of the three feed calls only the first had a live session, so one post is stored, and
    // logging out doesn't remove it.
    EXPECT_EQ(standIn.facebookPosts().size(), 1u);

    // The app id and permission are the ones accepted above, so the 401 comes from the refusal
    // setting alone.
    NetworksStandIn cancelling({.refuseFacebook = true});
    EXPECT_EQ(cancelling.handle({.method = "POST", .path = "/facebook/login",
                                 .form = {{"app_id", "536120984417702"}, {"permissions", "publish_stream"}}})
                  .status,
              401);
}

TEST(PushRelay, HandsEachQueuedMessageOutOnce) {
    NetworksStandIn standIn({});
    EXPECT_EQ(standIn.handle({.method = "POST", .path = "/push/send", .body = "{broken"}).status, 400);
    EXPECT_EQ(standIn.handle({.method = "POST", .path = "/push/send", .body = R"({"token":"t","message":"Привет"})"}).status, 200);
    const auto poll = [&](std::string token) {
        return nlohmann::json::parse(standIn.handle({.method = "GET", .path = "/push/poll", .query = {{"token", token}}}).body);
    };
    // Polling with another token must neither show the message nor use it up, which the next poll
    // proves.
    EXPECT_EQ(poll("other"), nlohmann::json::array());
    // The braces spell an array with one object, {"custom": {"message": …}}.
    EXPECT_EQ(poll("t"), (nlohmann::json::array({{{"custom", {{"message", "Привет"}}}}})));
    EXPECT_EQ(poll("t"), nlohmann::json::array());
}

} // namespace
