/*
 * Counts starts per build and asks for a rating once the count passes the threshold; also carries
 * out the choices of the feedback menu. check loads the record, or begins a new one, adds this
 * start and saves before it shows the prompt, whose answer changes and saves the same m_record.
 * onRate shares make with the prompt and otherwise leads to the mail composer. On the simulator
 * neither the store popup nor the composer is opened, though the prompt's record is still written.
 */
#include "outreach/Rating.h"

#include <algorithm>
#include <cstdint>

#include "shell/AppContext.h"
#include "shell/LocalFs.h"
#include "shell/ShapedTable.h"
#include "shell/Texts.h"

namespace lumetta {

namespace {

const char* const kFeedbackSubject = "Crash Report (Lumetta for Android)";

// A stored record with members of the wrong type is as good as none (it is kept aside as
// "lumetta.build.settings.damaged"): the count starts over rather than the prompt reading garbage.
bool isPromptRecord(const nlohmann::json& table) {
    // These lookups may run ahead of the is_object test, because find returns end() on a JSON
    // value that is not an object.
    const auto build = table.find("build"), iter = table.find("iter");
    return table.is_object() && build != table.end() && build->is_string() && iter != table.end() &&
           iter->is_number_integer();
}

// The count as a whole number the prompt can add to: 2147483647 or 99999999999 would overflow an
// int or be cut to another number.
int countFrom(const nlohmann::json& iter) {
    // Unsigned values need their own branch: 18446744073709551615 read as int64_t would become -1
    // and clamp to 0, while here it gives 1000000. In the signed branch -5 gives 0.
    if (iter.is_number_unsigned())
        return static_cast<int>(std::min<std::uint64_t>(iter.get<std::uint64_t>(), Rating::kMaxCount));
    return static_cast<int>(std::clamp<std::int64_t>(iter.get<std::int64_t>(), 0, Rating::kMaxCount));
}

nlohmann::json recordFrom(const std::optional<nlohmann::json>& stored) {
    if (stored) return {{"build", (*stored)["build"]}, {"iter", countFrom((*stored)["iter"])}};
    return {{"build", "0000"}, {"iter", 0}};
}

std::string orDefault(std::string text, const char* fallback) { return text.empty() ? fallback : text; }

} // namespace

void Rating::check(const std::string& build, std::string title, std::string message, std::string agree,
                   std::string decline) {
    title = orDefault(std::move(title), "Check out my other apps!");
    message = orDefault(std::move(message), "Please rate this app to help support future development!");
    agree = orDefault(std::move(agree), "OK");
    decline = orDefault(std::move(decline), "Cancel");

    const auto stored = loadShapedTable(*m_ctx.localfs, kFileName, isPromptRecord);
    m_record = recordFrom(stored);
    if (!stored) save();

    if (m_record["build"].get<std::string>() == build) return;
    // From a new record with iter 0, the first three starts save 1, 2 and 3 and return; the fourth
    // saves 4, which is above kThreshold, and prompts. Saving before the prompt keeps the start
    // counted even if no answer comes.
    m_record["iter"] = m_record["iter"].get<int>() + 1;
    save();
    if (m_record["iter"].get<int>() <= kThreshold) return;

    m_ctx.platform.dialogs.showAlert(title, message, {agree, decline}, [this, build](const platform::AlertAnswer& a) {
        if (a.dismissed) return; // the prompt returns at the next start
        if (a.buttonIndex == 1) {
            // Storing the build makes check return early on later starts of the same build. The
            // count is left as it is, so another build goes on from it.
            m_record["build"] = build;
            save();
            if (!m_ctx.simulator) make(m_ctx.settings.packageId);
        } else if (a.buttonIndex == 2) {
            // Declining restarts at 1, not 0: the next two starts save 2 and 3, and the third
            // saves 4 and prompts again.
            m_record["iter"] = 1;
            save();
        }
    });
}

void Rating::make(const std::string& packageId) {
    m_ctx.platform.ratePopup.show(packageId, {"google"});
}

void Rating::onRate(const platform::AlertAnswer& answer) {
    if (answer.dismissed) return;
    switch (answer.buttonIndex) {
    case 1:
        m_ctx.log("нажата отзыв");
        if (!m_ctx.simulator) make(m_ctx.settings.packageId);
        break;
    case 2:
        m_ctx.log("нажата проблема");
        if (!m_ctx.simulator) openMailComposer();
        break;
    case 3:
        m_ctx.log("нажата Cancel");
        break;
    default:
        break;
    }
}

void Rating::openMailComposer() {
    // When compose reports failure the user gets an alert in the profile's language, so the choice
    // does not end without a visible result.
    if (m_ctx.platform.mail.compose({m_ctx.settings.supportMail}, kFeedbackSubject, "")) return;
    const auto& lang = m_ctx.profile.language;
    m_ctx.platform.dialogs.showAlert(m_ctx.T->text("m_alerts", lang, 3), m_ctx.T->text("m_alerts", lang, 38), {"OK"},
                                     {});
}

// A failed write is only logged: m_record keeps the change for this run, but the next start reads
// what the file holds.
void Rating::save() {
    if (m_ctx.localfs->saveTable(m_record, kFileName)) m_ctx.log("Настройки успешно сохранены");
    else m_ctx.log("Не удалось сохранить настройки!!!");
}

} // namespace lumetta
