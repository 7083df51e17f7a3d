// Links that come from a server's list and are handed to the system to open (a browser or the
// store app). Only http, https and the store's market links pass: a javascript:, file: or
// intent: link, or an app's own scheme, could run something or reach the device's files, and a
// control character or blank inside a link is never part of a real one.
//
//   if (!isOpenableLink(entry.url)) { ctx.log("... ссылка отклонена: " + ...); return; }
//   ctx.platform.system.openUrl(entry.url);
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

// True for "http://…", "https://…" and "market://…" (scheme in any case) with something after
// the scheme and no byte below 0x21 or 0x7f anywhere.
bool isOpenableLink(std::string_view link);

// The link as a console line may show it: bytes that are not printable ASCII become "?", and
// a long link is cut at 200 bytes, so a hostile link cannot forge or flood the console.
std::string printableLink(std::string_view link);

} // namespace lumetta
