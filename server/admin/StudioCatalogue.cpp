/*
 * Builds the catalogue view from the JSON the studio program prints, or from the content
 * directory's own catalogue when that run gives no usable answer. Both sources pass through
 * addItems and itemOf, so the same bounds hold for each, and only the first must carry problems.
 * Unpublishing checks the form of its arguments, then the current listing, and only then starts
 * the program. No result is kept between calls.
 */
#include "StudioCatalogue.h"

#include <algorithm>

#include "ContentStore.h"

namespace lumetta::server::admin {

namespace {

// A text member within its bound; numbers (pk may be one) are taken as their decimal text.
bool textOf(const nlohmann::json& item, const char* name, std::string& out, bool numberAllowed)
{
    // Checked first because the const operator[] below must not be given a missing key.
    if (!item.contains(name))
        return false;
    const auto& value = item[name];
    if (value.is_string())
        out = value.get<std::string>();
    else if (numberAllowed && value.is_number_integer())
        out = std::to_string(value.get<int64_t>());
    else
        return false;
    return out.size() <= kMaxCatalogueText;
}

// id, language, device and pk are required, while title and size_bytes may be absent. One bad
// field rejects the whole item, so a view never holds a half-read one.
std::optional<CatalogueItem> itemOf(const nlohmann::json& json, bool withChecks)
{
    if (!json.is_object())
        return std::nullopt;
    CatalogueItem item;
    if (!textOf(json, "id", item.id, false) || !textOf(json, "language", item.language, false)
        || !textOf(json, "device", item.device, false) || !textOf(json, "pk", item.pk, true))
        return std::nullopt;
    if (json.contains("title") && !textOf(json, "title", item.title, false))
        return std::nullopt;
    if (json.contains("size_bytes")) {
        // A size_bytes that is present but null, fractional or negative rejects the item; only a
        // missing one leaves sizeBytes empty.
        if (!json["size_bytes"].is_number_integer() || json["size_bytes"].get<int64_t>() < 0)
            return std::nullopt;
        item.sizeBytes = json["size_bytes"].get<int64_t>();
    }
    if (withChecks) {
        if (!json.contains("problems") || !json["problems"].is_array() || json["problems"].size() > kMaxProblemsPerItem)
            return std::nullopt;
        std::vector<std::string> problems;
        for (const auto& p : json["problems"]) {
            if (!p.is_string() || p.get<std::string>().size() > kMaxCatalogueText)
                return std::nullopt;
            problems.push_back(p.get<std::string>());
        }
        // Set even when the list is empty: an empty list means checked with no problems, none
        // means not checked.
        item.problems = std::move(problems);
    }
    return item;
}

void addItems(CatalogueView& view, const nlohmann::json& list, bool withChecks)
{
    size_t skipped = 0;
    for (const auto& json : list) {
        // Once the view is full the rest are counted without being read: of 10,003 well-formed
        // items, 10,000 are kept and the note reports 3 left out.
        if (view.items.size() >= kMaxCatalogueItems) {
            ++skipped;
            continue;
        }
        if (auto item = itemOf(json, withChecks))
            view.items.push_back(std::move(*item));
        else
            ++skipped;
    }
    if (skipped)
        view.note += (view.note.empty() ? "" : " ") + std::to_string(skipped)
            + " item(s) left out: not in the expected shape or over the bounds.";
}

std::string firstLines(const std::string& text)
{
    // Cuts at 600 bytes and then trims the end, so "done\r\n" becomes "done".
    std::string out = text.substr(0, 600);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out;
}

} // namespace

std::optional<CatalogueView> parseCheckAnswer(const std::string& text, std::string* problem)
{
    auto fail = [&](const char* why) {
        if (problem)
            *problem = why;
        return std::optional<CatalogueView>();
    };
    // The false argument makes a syntax error come back as a discarded value, not as an exception.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return fail("the check's answer is not a JSON object");
    if (!json.contains("ok") || !json["ok"].is_boolean() || !json.contains("items") || !json["items"].is_array())
        return fail("the check's answer lacks \"ok\" or \"items\"");
    CatalogueView view;
    view.checked = true;
    // Taken from the answer as it stands, not worked out from the items' problems or from items
    // left out.
    view.ok = json["ok"].get<bool>();
    addItems(view, json["items"], true);
    return view;
}

// Leaves checked and ok false on every path. A missing or malformed catalogue.json gives an empty
// view whose note says which it was.
CatalogueView listedCatalogue(const std::string& contentDir)
{
    CatalogueView view;
    auto text = ContentStore(contentDir).catalogue();
    if (!text) {
        view.note = "The content directory has no catalogue.json.";
        return view;
    }
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_array()) {
        view.note = "The content's catalogue.json is not a JSON array.";
        return view;
    }
    addItems(view, json, false);
    return view;
}

bool isPublishedId(const std::string& id)
{
    if (!ContentStore::isValidKey(id))
        return false;
    // isalnum is undefined for negative values, which a plain char may hold, hence the cast.
    const unsigned char c = static_cast<unsigned char>(id.front());
    return std::isalnum(c) || c == '_';
}

bool isLanguageCode(const std::string& code)
{
    // "ru" passes; "r", "RU" and "pt-br" do not.
    return code.size() >= 2 && code.size() <= 8
        && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

nlohmann::json catalogueJson(const CatalogueView& view)
{
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : view.items) {
        nlohmann::json json = {{"id", item.id}, {"language", item.language}, {"device", item.device},
                               {"pk", item.pk}, {"title", item.title}};
        // null keeps an unknown size apart from 0, and, on the next line, unchecked items apart
        // from those with an empty problem list.
        json["size_bytes"] = item.sizeBytes ? nlohmann::json(*item.sizeBytes) : nlohmann::json(nullptr);
        json["problems"] = item.problems ? nlohmann::json(*item.problems) : nlohmann::json(nullptr);
        items.push_back(std::move(json));
    }
    return {{"checked", view.checked}, {"ok", view.ok}, {"note", view.note}, {"items", items}};
}

CatalogueView StudioCatalogue::catalogue() const
{
    // The order of the tests below matters: a run killed for its time or output also has exited
    // false, so those cases must come before the general one to give their own reason.
    auto run = runProgram({m_options.program, "check", "--content", m_options.contentDir, "--json"}, m_options.limits);
    std::string why;
    if (!run.started) {
        why = run.problem;
    } else if (run.timedOut) {
        why = "the studio's check took too long";
    } else if (run.tooMuchOutput) {
        why = "the studio's check answered more than the bound allows";
    } else if (!run.exited) {
        why = run.problem.empty() ? "the studio's check did not end normally" : run.problem;
    } else if (auto view = parseCheckAnswer(run.output, &why)) {
        // The check exits non-zero when it finds problems; its answer still stands.
        return *view;
    } else if (run.status != 0) {
        // Replaces the parser's reason with the status and stderr. After a zero exit the parser's
        // reason stays in why.
        why = "the studio's check failed (status " + std::to_string(run.status) + "): " + firstLines(run.errors);
    }
    CatalogueView view = listedCatalogue(m_options.contentDir);
    // The reason comes first and the listing's own note follows, as in "Not checked: the studio's
    // check took too long. The content directory has no catalogue.json."
    view.note = "Not checked: " + why + "." + (view.note.empty() ? "" : " " + view.note);
    return view;
}

UnpublishResult StudioCatalogue::unpublish(const std::string& id, const std::string& language) const
{
    if (!isPublishedId(id) || !isLanguageCode(language))
        return {false, 400, "not an episode id and language"};
    // Read afresh on each call. Id and language must match within the same item, and an item
    // addItems left out is not found here either.
    const CatalogueView listed = listedCatalogue(m_options.contentDir);
    const bool known = std::any_of(listed.items.begin(), listed.items.end(), [&](const CatalogueItem& item) {
        return item.id == id && item.language == language;
    });
    if (!known)
        return {false, 404, "the catalogue lists no " + id + " in " + language};
    auto run = runProgram({m_options.program, "unpublish", "--content", m_options.contentDir, "--id", id, "--language",
                           language},
                          m_options.limits);
    if (!run.started)
        return {false, 503, run.problem};
    if (run.timedOut)
        return {false, 504, "the studio's unpublish took too long"};
    // Also catches a run stopped for too much output, which has no exit status to report. stderr
    // is preferred for the message, and stdout serves when it is empty.
    if (!run.exited || run.status != 0)
        return {false, 500, "the studio's unpublish failed"
                    + (run.exited ? " (status " + std::to_string(run.status) + ")" : std::string()) + ": "
                    + firstLines(run.errors.empty() ? run.output : run.errors)};
    return {true, 200, firstLines(run.output)};
}

} // namespace lumetta::server::admin
