// A screenshot of every screen that can be reached: the splash, the home screen, and what
// "store", "cartoons" and "moregames" lead to (and an episode card from the catalogue or My
// cartoons), with "back_button-m" in between. Files go to DIR as NN-name.png.
//
//   bool ok = runTour(session, "lumetta-tour", std::cout);
#pragma once

#include <iosfwd>
#include <string>

#include "driver/HeadlessSession.h"

namespace lumetta::driver {

// False when the directory cannot be made or a screenshot cannot be written.
bool runTour(HeadlessSession& session, const std::string& dir, std::ostream& out);

} // namespace lumetta::driver
