#include "layouts/VirusCoords.h"

namespace lumetta::layouts {

namespace {

void add(VirusCoords& c, double sx, double sy, double sr, double fx, double fy, double fr) {
    c.start.x.push_back(sx);
    c.start.y.push_back(sy);
    c.start.r.push_back(sr);
    c.finish.x.push_back(fx);
    c.finish.y.push_back(fy);
    c.finish.r.push_back(fr);
}

} // namespace

VirusCoords peekingPaths(double width, double height, double scale, const std::array<double, 6>& spots) {
    // The figure is about 190 units across on the tablet; hidden, its centre lies 120 beyond the edge,
    // peeking, 40 inside it, so a little more than half of it shows.
    const double hidden = 120 * scale;
    const double peek = 40 * scale;
    VirusCoords c;
    add(c, spots[0], height + hidden, 0, spots[0], height - peek, 0);
    add(c, -hidden, spots[1], 90, peek, spots[1], 90);
    add(c, width + hidden, spots[2], -90, width - peek, spots[2], -90);
    add(c, spots[3], -hidden, 180, spots[3], peek, 180);
    add(c, spots[4], height + hidden, -20, spots[4] - 20 * scale, height - peek, -25);
    add(c, -hidden, spots[5], 90, peek * 0.7, spots[5], 65);
    return c;
}

} // namespace lumetta::layouts
