// How the console's listener reads a query string into the fields the pages look up.
#include <gtest/gtest.h>

#include "AdminListener.h"

using lumetta::server::admin::parseQuery;

TEST(AdminListener, QueriesAreDecodedAsFormsSendThem)
{
    struct Case {
        const char* query;
        std::map<std::string, std::string> fields;
    };
    const Case cases[] = {
        {"", {}},
        {"from=2014-02-01&to=2014-02-28", {{"from", "2014-02-01"}, {"to", "2014-02-28"}}},
        {"event=%D0%97%D0%B0%D0%B3%D1%80%D1%83%D0%B7%D0%BA%D0%B0%3A+x", {{"event", "Загрузка: x"}}},
        {"a=1&a=2", {{"a", "1"}}},           // the first of a repeated name
        {"flag&&x=", {{"flag", ""}, {"x", ""}}},
        {"bad=%zz%4", {{"bad", "%zz%4"}}},   // a broken escape stays as sent
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(parseQuery(c.query), c.fields);
    }
}
