// The three directories a test chose, and a backup exclusion that can be told to fail, so the
// app's retrying of a never-excluded file can be tested.
//
//   files.setExcludeFromBackupFails(true);
//   files.exclusions();   // every path the app tried, in order
#pragma once

#include <string>
#include <vector>

#include "platform/Files.h"

namespace platform::headless {

class FakeFiles : public Files {
public:
    FakeFiles(std::string documents, std::string temporary, std::string resources)
        : m_documents(std::move(documents)), m_temporary(std::move(temporary)), m_resources(std::move(resources)) {}

    std::string directory(BaseDir dir) const override {
        switch (dir) {
        case BaseDir::Documents: return m_documents;
        case BaseDir::Temporary: return m_temporary;
        case BaseDir::Resources: return m_resources;
        }
        return m_documents;
    }
    bool excludeFromBackup(const std::string& fullPath) override {
        m_exclusions.push_back(fullPath);
        return !m_failExclusion;
    }

    void setExcludeFromBackupFails(bool fails) { m_failExclusion = fails; }
    const std::vector<std::string>& exclusions() const { return m_exclusions; }

private:
    std::string m_documents, m_temporary, m_resources;
    std::vector<std::string> m_exclusions;
    bool m_failExclusion = false;
};

} // namespace platform::headless
