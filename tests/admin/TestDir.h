// A temporary directory for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

#include <stdlib.h>

namespace lumetta::admin::testing {

// mkdtemp gives each object a fresh directory under the system's temporary path, and the
// destructor deletes it unless creation failed and left the path empty.
class TestDir {
public:
    TestDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetta-admin-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TestDir()
    {
        // With an error code passed in, remove_all reports a failed deletion there instead of
        // throwing from the destructor.
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

} // namespace lumetta::admin::testing
