/*
 * Settles a run's two directories in an order that matters: defaults, absolute paths, the check of
 * the resources, then the making of the documents directory. A run refused for missing resources
 * therefore leaves no new directory behind. The first failing step returns its message and the
 * later ones are skipped.
 */
#include "driver/RunDirectories.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "library/Library.h"
#include "shell/Profile.h"

namespace lumetta::driver {

namespace {

namespace fs = std::filesystem;

// Resolves against the current directory and folds "." and ".." by text alone, so "/a/../b"
// becomes "/b"; on an error the path comes back unchanged.
std::string absolute(const std::string& path) {
    std::error_code ec;
    const fs::path made = fs::absolute(path, ec);
    return ec ? path : made.lexically_normal().string();
}

} // namespace

std::string settleDirectories(Options& options, const std::string& defaultResources) {
    if (options.resourcesDir.empty()) options.resourcesDir = defaultResources;
    if (options.dataDir.empty()) options.dataDir = defaultDataDir();
    options.resourcesDir = absolute(options.resourcesDir);
    options.dataDir = absolute(options.dataDir);

    // Seeding from a folder without the seeds would leave a library of blank cards for good.
    std::error_code ec;
    for (const std::string& name : Library::seedResources(chooseProfile(options.screenLong))) {
        if (!fs::is_regular_file(options.resourcesDir + "/" + name, ec))
            return "lumetta: " + options.resourcesDir + " lacks the app's resources (no " + name +
                   "); give --resources the build's resources folder";
    }

    fs::create_directories(options.dataDir, ec);
    if (ec) return "lumetta: cannot make the documents directory " + options.dataDir + ": " + ec.message();
    if (!fs::is_directory(options.dataDir, ec))
        return "lumetta: the documents directory " + options.dataDir + " is not a folder";
    // Making a file in a directory needs both write and search permission, hence the two flags.
    if (::access(options.dataDir.c_str(), W_OK | X_OK) != 0)
        return "lumetta: the documents directory " + options.dataDir + " cannot be written into";
    return {};
}

} // namespace lumetta::driver
