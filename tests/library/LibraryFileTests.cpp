// The library's stored text is written straight from the records; it must be the very bytes of
// the JSON document the records make, for every kind of value a record can hold, and it must
// always read back, even when a text is not valid UTF-8.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/LibraryFile.h"
#include "shell/EpisodeRecord.h"

namespace {

using lumetta::EpisodeRecord;

// Each record gets file names built from its id, so "ep1" gives "ep1.ru.mp4". The names read r.id,
// not the parameter, because id has been moved from by then.
EpisodeRecord sample(std::string id) {
    EpisodeRecord r;
    r.id = std::move(id);
    r.pk = 1;
    r.thumbnail = r.id + ".ru.thumbnail.png";
    r.screenshot = r.id + ".ru.screenshot.png";
    r.videoFile = r.id + ".ru.mp4";
    return r;
}

// The reference the writer is held to: it builds the whole JSON document and dumps it. Starting
// from json::array() matters for an empty list, since a default json value would dump as "null"
// and not "[]". dump() throws on invalid UTF-8, so only records with valid text can go through
// here.
std::string documentText(const std::vector<EpisodeRecord>& records) {
    nlohmann::json table = nlohmann::json::array();
    for (const auto& r : records) table.push_back(r.toJson());
    return table.dump();
}

} // namespace

TEST(LibraryFileText, IsTheDocumentsDumpByteForByte) {
    // Each change gets a fresh sample, so a mismatch points to one kind of value. The lambdas
    // capture nothing, which lets them convert to plain function pointers.
    struct Case {
        const char* what;
        void (*change)(EpisodeRecord&);
    };
    const Case cases[] = {
        {"plain", [](EpisodeRecord&) {}},
        {"Cyrillic and symbols", [](EpisodeRecord& r) { r.header = "Ёжик в тумане — №1 «Мультик»"; r.text = "😀 ok"; }},
        {"quotes and backslashes", [](EpisodeRecord& r) { r.text = "say \"hi\" \\ C:\\path /slash"; }},
        {"control characters", [](EpisodeRecord& r) { r.text = std::string("a\nb\tc\rd\be\ff\x01g\x1f\x7f", 16); }},
        {"NUL inside", [](EpisodeRecord& r) { r.header = std::string("a\0b", 3); }},
        {"pk as text", [](EpisodeRecord& r) { r.pk = "abc/../\"x\""; }},
        {"pk as a big number", [](EpisodeRecord& r) { r.pk = 9007199254740993LL; }},
        {"pk with a fraction", [](EpisodeRecord& r) { r.pk = 2.5; }},
        {"pk negative", [](EpisodeRecord& r) { r.pk = -4; }},
        {"size with a fraction", [](EpisodeRecord& r) { r.size = 42.125; }},
        {"size zero and negative", [](EpisodeRecord& r) { r.size = -3; }},
        {"every flag", [](EpisodeRecord& r) { r.is_downloaded = r.is_favourite = r.is_new = r.now_downloading = true; }},
        {"empty strings", [](EpisodeRecord& r) { r.header = r.text = r.thumbnail = r.screenshot = r.videoFile = ""; }},
        {"the catalogue's video size and hash", [](EpisodeRecord& r) {
             r.size_bytes = 52'400'000;
             r.sha256 = std::string(64, 'a');
         }},
    };
    std::vector<EpisodeRecord> all;
    for (const auto& c : cases) {
        // The case's name becomes part of the id, as in "ep-plain", so the records gathered in all
        // have distinct ids.
        EpisodeRecord r = sample(std::string("ep-") + c.what);
        c.change(r);
        all.push_back(r);
        EXPECT_EQ(lumetta::libraryFileText({r}), documentText({r})) << c.what;
    }
    // Records compared singly never need a comma between them; the joined list does.
    EXPECT_EQ(lumetta::libraryFileText(all), documentText(all)) << "the whole list";
    EXPECT_EQ(lumetta::libraryFileText({}), "[]");

    // These texts are already in the form dump() gives: no spaces, keys in sorted order, "ё"
    // unescaped. With "x" before "id" or a space after a colon, the parsed and dumped reference
    // could differ from the text passed in.
    const std::vector<std::string> aside = {R"({"id":5,"x":[1,"ё"]})", R"("loose text")"};
    // Going through the parser must not alter a value: the pk 9007199254740993 is 2^53 + 1, which
    // a double cannot hold, and it stays exact because whole numbers are parsed as integers.
    nlohmann::json table = nlohmann::json::parse(documentText(all));
    for (const auto& item : aside) table.push_back(nlohmann::json::parse(item));
    EXPECT_EQ(lumetta::libraryFileText(all, aside), table.dump()) << "items kept aside follow the records";
    EXPECT_EQ(lumetta::libraryFileText({}, aside), R"([{"id":5,"x":[1,"ё"]},"loose text"])");
}

TEST(LibraryFileText, BadUtf8IsReplacedSoTheFileReadsBack) {
    EpisodeRecord r = sample("ep1");
    // In order: a byte that never occurs in UTF-8, a two-byte sequence cut short, an overlong "/",
    // a surrogate (U+D800), a code point past U+10FFFF, and a three-byte sequence missing its last
    // byte.
    const std::string bad[] = {"\xff", "ab\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "ok\xe2\x82"};
    for (const auto& text : bad) {
        r.text = text;
        const std::string written = lumetta::libraryFileText({r});
        // With exceptions off, text that cannot be parsed comes back as a discarded value, which
        // the assertion below reports. The parser itself rejects invalid UTF-8, so getting through
        // it shows that no bad byte was left in.
        const auto back = nlohmann::json::parse(written, nullptr, false);
        ASSERT_FALSE(back.is_discarded()) << "text of " << text.size() << " bytes";
        // These three bytes are U+FFFD, the replacement character. Only its presence is checked,
        // not how many stand in for a bad sequence.
        EXPECT_NE(back[0]["text"].get<std::string>().find("\xef\xbf\xbd"), std::string::npos);
        EXPECT_EQ(back[0]["id"], "ep1");
    }
}

TEST(LibraryFileText, TheVideosSizeAndHashAreKeptWhenGivenAndOldFilesReadWithout) {
    EpisodeRecord r = sample("ep1");
    r.size_bytes = 1234;
    r.sha256 = std::string(64, 'f');
    const auto back = EpisodeRecord::fromJson(nlohmann::json::parse(lumetta::libraryFileText({r}))[0]);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size_bytes, 1234);
    EXPECT_EQ(back->sha256, std::string(64, 'f'));

    auto old = nlohmann::json::parse(lumetta::libraryFileText({sample("ep2")}))[0];
    const auto plain = EpisodeRecord::fromJson(old);
    ASSERT_TRUE(plain) << "a record written before the keys existed";
    EXPECT_FALSE(plain->size_bytes);
    EXPECT_FALSE(plain->sha256);

    // Damaged values are dropped, the record kept.
    for (const auto& [size, hash] : {std::pair<nlohmann::json, nlohmann::json>{0, "abc"}, {-5, 7}, {"12", std::string(64, 'g')},
                                     {1.5, std::string(63, 'a')}}) {
        // Both values are overwritten in each round, so nothing carries over from the last. The
        // sizes tried are zero, negative, text and a fraction; the hashes are too short, a number,
        // 64 characters that are not hex digits, and one digit short of 64.
        old["size_bytes"] = size;
        old["sha256"] = hash;
        const auto kept = EpisodeRecord::fromJson(old);
        ASSERT_TRUE(kept) << size.dump();
        EXPECT_FALSE(kept->size_bytes) << size.dump();
        EXPECT_FALSE(kept->sha256) << hash.dump();
    }
    old["sha256"] = std::string(64, 'A');
    EXPECT_EQ(EpisodeRecord::fromJson(old)->sha256, std::string(64, 'a')) << "upper case is the same hash";
}

// Saved again and again, the kept parts must never let an earlier record's text stand for a
// record that changed, left, came back, moved, or shares its id with another.
TEST(LibraryFileText, KeptPartsGiveTheTextWrittenAfreshAfterEveryChange) {
    // The steps work on one list and build on each other, so their order and indexes matter. From
    // a, b, c the move gives c, b, a; erasing index 1 then takes out b and leaves c, a.
    struct Step {
        const char* what;
        void (*change)(std::vector<EpisodeRecord>&);
    };
    const Step steps[] = {
        {"first save", [](std::vector<EpisodeRecord>&) {}},
        {"unchanged", [](std::vector<EpisodeRecord>&) {}},
        {"a flag", [](std::vector<EpisodeRecord>& l) { l[1].is_downloaded = true; }},
        {"a text", [](std::vector<EpisodeRecord>& l) { l[0].text = "Ёжик"; }},
        {"the pk", [](std::vector<EpisodeRecord>& l) { l[2].pk = "p-7"; }},
        {"the video's hash", [](std::vector<EpisodeRecord>& l) { l[2].sha256 = std::string(64, 'b'); }},
        {"moved", [](std::vector<EpisodeRecord>& l) { std::swap(l[0], l[2]); }},
        {"one left", [](std::vector<EpisodeRecord>& l) { l.erase(l.begin() + 1); }},
        {"it came back changed", [](std::vector<EpisodeRecord>& l) {
             // The new b lacks the is_downloaded flag its predecessor had and has another header,
             // so text kept from before it left would show up as a difference.
             l.push_back(sample("b"));
             l.back().header = "again";
         }},
        {"two records of one id", [](std::vector<EpisodeRecord>& l) {
             l.push_back(l[0]);
             // The copy of c differs from it in this flag alone, so finding a kept part by id
             // without comparing the record would write one of them twice.
             l.back().is_favourite = !l.back().is_favourite;
         }},
        {"their order turned", [](std::vector<EpisodeRecord>& l) { std::swap(l.front(), l.back()); }},
        {"a size no number equals", [](std::vector<EpisodeRecord>& l) { l[1].size = std::nan(""); }},
        {"empty", [](std::vector<EpisodeRecord>& l) { l.clear(); }},
        {"refilled", [](std::vector<EpisodeRecord>& l) { l = {sample("a"), sample("c")}; }},
    };
    std::vector<EpisodeRecord> library = {sample("a"), sample("b"), sample("c")};
    const std::vector<std::string> aside = {R"({"id":5})"};
    // Declared outside the loop so that each save meets what the earlier ones left; a new object
    // per step would make every save a first one.
    lumetta::LibraryText kept;
    for (const auto& step : steps) {
        step.change(library);
        // The right-hand side is given only the current list and the items aside, so it serves as
        // the fresh text. The items must also survive the step that empties the list.
        EXPECT_EQ(kept.of(library, aside), lumetta::libraryFileText(library, aside)) << step.what;
    }
}
