// The push back end's table "devices_android": one record per device token, the latest wins.
//
//   if (auto record = parseDeviceRecord(body, &problem)) auto stored = table.upsert(*record);
//
// The app posts {"identifier": token, "language": "ru", "device": model, "version": code}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Database.h"

namespace lumetta::server {

struct DeviceRecord {
    int64_t id = 0;   // the row's key, given by the table
    std::string identifier;
    std::string language;
    std::string device;
    std::string version;
};

std::optional<DeviceRecord> parseDeviceRecord(const std::string& body, std::string* problem);

class DeviceTable {
public:
    explicit DeviceTable(Database& db)
        : m_db(db)
    {
    }

    // The record as stored, with its id; none when the database refuses it.
    std::optional<DeviceRecord> upsert(const DeviceRecord& record);
    std::optional<DeviceRecord> find(const std::string& identifier);

private:
    std::optional<DeviceRecord> findLocked(const std::string& identifier);

    Database& m_db;
};

// Compares a presented key with the configured one in time that does not depend on where they differ.
bool constantTimeEquals(const std::string& presented, const std::string& expected);

} // namespace lumetta::server
