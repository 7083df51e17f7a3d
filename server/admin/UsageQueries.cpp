/*
 * Hands each query to the storage and turns its answer into an optional, so a database failure and
 * a refused range look the same to the caller. The two queries over a range check the dates first,
 * and a bad range never reaches the storage.
 */
#include "UsageQueries.h"

#include "CivilDay.h"

namespace lumetta::server::admin {

namespace {

// An answer with no rows stays a present, empty value; only a failed one becomes none.
template <class T>
std::optional<T> valueOf(Answer<T> answer)
{
    if (!answer.ok())
        return std::nullopt;
    return std::move(answer.value);
}

// The storage takes a reversed range as empty; the console refuses it, so the page can say so.
bool inOrder(const std::string& from, const std::string& to)
{
    auto first = civilDayFromIso(from);
    auto last = civilDayFromIso(to);
    // Compares day numbers, not text; a range of a single day is in order.
    return first && last && *first <= *last;
}

} // namespace

std::optional<std::vector<DailyCount>> UsageQueries::dailyCounts(const std::string& from, const std::string& to,
                                                                 size_t limit)
{
    if (!inOrder(from, to))
        return std::nullopt;
    return valueOf(m_storage.dailyCounts(from, to, limit));
}

std::optional<std::vector<DayTotal>> UsageQueries::registrationsPerDay(const std::string& from, const std::string& to)
{
    if (!inOrder(from, to))
        return std::nullopt;
    return valueOf(m_storage.registrationsPerDay(from, to));
}

std::optional<int64_t> UsageQueries::deviceCount()
{
    return valueOf(m_storage.deviceCount());
}

std::optional<std::vector<std::string>> UsageQueries::deviceTokens()
{
    return valueOf(m_storage.deviceTokens());
}

} // namespace lumetta::server::admin
