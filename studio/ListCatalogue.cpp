/*
 * Reads the catalogue, builds a row of text for each item and prints them as an aligned table. A
 * catalogue that is missing or cannot be read ends the command with a failure, while a film that
 * is missing or cannot be probed only leaves "-" in its item's cells.
 */
#include "ListCatalogue.h"

#include <cstdio>

#include "Catalogue.h"
#include "ContentDir.h"
#include "MediaProbe.h"
#include "Utf8.h"

namespace lumetta::studio {

namespace fs = std::filesystem;

std::string tableText(const std::vector<std::vector<std::string>>& rows)
{
    // Counts code points, since bytes would misalign Cyrillic titles; ill-formed text falls back
    // to its byte count.
    auto width = [](const std::string& cell) {
        auto points = codePoints(cell);
        return points ? points->size() : cell.size();
    };
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i) {
            // Rows may differ in length: widths only grows, and new columns start at 0.
            widths.resize(std::max(widths.size(), row.size()));
            widths[i] = std::max(widths[i], width(row[i]));
        }
    std::string text;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            text += row[i];
            // Two spaces part the columns. In a column six wide, "iPad" gets 6 - 4 + 2 = 4 spaces.
            if (i + 1 < row.size())
                text += std::string(widths[i] - width(row[i]) + 2, ' ');
        }
        text += "\n";
    }
    return text;
}

int listCatalogue(const Command& c, StudioOutput& output)
{
    ContentDir content(c.content);
    std::string why;
    std::error_code ec;
    if (!fs::exists(content.catalogue(), ec))
        return say(output, kExitFailed, "no catalogue at " + content.catalogue().string());
    auto catalogue = readCatalogue(content.catalogue(), c.settings.maxCatalogueBytes, &why);
    if (!catalogue)
        return say(output, kExitFailed, why);
    std::vector<std::vector<std::string>> rows = {{"id", "language", "device", "pk", "duration", "size", "title"}};
    for (const auto& item : *catalogue) {
        std::string duration = "-", size = "-";
        const auto pk = pkText(item);
        // The key becomes part of a path below, so an item whose key is absent or not servable is
        // listed without looking for its video.
        if (pk && isServableKey(*pk)) {
            const fs::path video = content.episode(*pk) / kVideoFile;
            if (fs::is_regular_file(video, ec)) {
                char text[32];
                std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(fs::file_size(video, ec)) / 1e6);
                size = text;
                // The probe's reason is dropped; the duration just stays "-".
                std::string problem;
                if (auto film = probeFilm(c.settings, video, &problem); film && film->duration > 0) {
                    std::snprintf(text, sizeof text, "%.1f s", film->duration);
                    duration = text;
                }
            }
        }
        rows.push_back({printable(textField(item, "id").value_or("?")), printable(textField(item, "language").value_or("?")),
                        printable(textField(item, "device").value_or("?")), printable(pk.value_or("?")), duration, size,
                        printable(textField(item, "title").value_or(""))});
    }
    output.out << tableText(rows);
    return kExitDone;
}

} // namespace lumetta::studio
