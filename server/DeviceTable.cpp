/*
 * Checks a device registration sent as JSON and keeps one row for each identifier.
 * parseDeviceRecord produces the record or a reason for refusal; upsert writes it and returns the
 * row as stored, with its id. upsert and find take the database lock and share findLocked for the
 * reading. The key comparison at the end stands apart from the table.
 */
#include "DeviceTable.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "JsonBody.h"

namespace lumetta::server {

std::optional<DeviceRecord> parseDeviceRecord(const std::string& body, std::string* problem)
{
    auto fail = [&](const std::string& why) {
        refuse(problem, why);
        return std::optional<DeviceRecord>();
    };
    auto parsed = parseJsonObject(body, problem);
    if (!parsed)
        return std::nullopt;
    auto& json = *parsed;
    DeviceRecord record;
    struct Field {
        const char* name;
        std::string* target;
    };
    // Fields are checked in this order, so the first bad one is the one reported. A null value
    // counts as present but fails as not a string.
    for (auto [name, target] : {Field{"identifier", &record.identifier}, Field{"language", &record.language},
                                Field{"device", &record.device}, Field{"version", &record.version}}) {
        if (!json.contains(name))
            return fail(std::string(name) + " is missing");
        const auto& value = json[name];
        // The version code may come as a number from some platforms; it is kept as text.
        if (std::string(name) == "version" && value.is_number_integer())
            *target = std::to_string(value.get<long long>());
        else if (value.is_string())
            *target = value.get<std::string>();
        else
            return fail(std::string(name) + " must be a string");
    }
    if (record.identifier.empty())
        return fail("identifier must not be empty");
    return record;
}

std::optional<DeviceRecord> DeviceTable::upsert(const DeviceRecord& record)
{
    auto lock = m_db.lock();
    // On a conflict the row keeps its id and created_at. The insert names created_at because in
    // upgraded files that column has no default.
    Statement st(m_db, "INSERT INTO devices_android (identifier, language, device, version, created_at) "
                       "VALUES (?1, ?2, ?3, ?4, datetime('now')) "
                       "ON CONFLICT (identifier) DO UPDATE SET language = excluded.language, "
                       "device = excluded.device, version = excluded.version, updated_at = datetime('now')");
    st.bind(1, record.identifier);
    st.bind(2, record.language);
    st.bind(3, record.device);
    st.bind(4, record.version);
    if (st.step() != SQLITE_DONE)
        return std::nullopt;
    // Read back under the same lock, so no other user of that lock can change the row in between.
    // Calling find here would lock the non-recursive mutex twice.
    return findLocked(record.identifier);
}

std::optional<DeviceRecord> DeviceTable::find(const std::string& identifier)
{
    auto lock = m_db.lock();
    return findLocked(identifier);
}

// The caller must already hold m_db's lock.
std::optional<DeviceRecord> DeviceTable::findLocked(const std::string& identifier)
{
    Statement st(m_db, "SELECT id, identifier, language, device, version FROM devices_android WHERE identifier = ?1");
    st.bind(1, identifier);
    if (st.step() != SQLITE_ROW)
        return std::nullopt;
    return DeviceRecord{st.columnInt(0), st.columnText(1), st.columnText(2), st.columnText(3), st.columnText(4)};
}

bool constantTimeEquals(const std::string& presented, const std::string& expected)
{
    // An empty configured key matches nothing, not even an empty presented one; this also keeps
    // the modulo below from dividing by zero.
    if (expected.empty())
        return false;
    // Walk the whole presented key whatever its length, so neither length nor content leaks by timing.
    unsigned diff = presented.size() == expected.size() ? 0u : 1u;
    for (size_t i = 0; i < presented.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(presented[i]);
        unsigned char b = static_cast<unsigned char>(expected[i % expected.size()]);
        // Differing bits are gathered with OR, so a later match cannot clear an earlier mismatch.
        diff |= static_cast<unsigned>(a ^ b);
    }
    return diff == 0;
}

} // namespace lumetta::server
