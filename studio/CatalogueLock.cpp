/*
 * Takes the directory's exclusive lock, recovers dead runs, then reads the catalogue, and returns
 * lock and items as one value.
 */
#include "CatalogueLock.h"

#include "Interrupt.h"
#include "Transaction.h"

namespace lumetta::studio {

std::optional<LockedCatalogue> lockCatalogue(const ContentDir& content, const StudioSettings& settings, StudioOutput& output,
                                             Failure* failure)
{
    // The first try does not block, so the waiting message appears only when the lock was not had
    // at once.
    auto lock = FileLock::take(content.lockFile(), FileLock::Mode::Exclusive, FileLock::Wait::Try);
    if (!lock) {
        if (output.progress != Progress::Style::Quiet)
            output.err << "lumetta-studio: waiting for another lumetta-studio working on " << content.root().string() << "\n";
        lock = FileLock::take(content.lockFile(), FileLock::Mode::Exclusive, FileLock::Wait::Block);
    }
    if (!lock) {
        *failure = {interrupted() ? kExitInterrupted : kExitFailed, "cannot lock " + content.lockFile().string()};
        return std::nullopt;
    }
    // Recovery needs the lock held, and must precede the read so that the items reflect its
    // outcome.
    recoverDeadRuns(content, output.err);
    std::string why;
    auto items = readCatalogue(content.catalogue(), settings.maxCatalogueBytes, &why);
    if (!items) {
        *failure = {kExitFailed, why};
        return std::nullopt;
    }
    // The lock travels with the items, so the caller holds it while changing them.
    return LockedCatalogue{std::move(*lock), std::move(*items)};
}

} // namespace lumetta::studio
