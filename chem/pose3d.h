#pragma once

#include "document/document.h"

#include <optional>
#include <vector>

namespace chem {

// A position in toolkit units (a drawing point divided by 9.6, y up).
struct Point3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

// Embedded 3D positions of chosen drawing atoms, aligned onto the drawing.
struct Pose3D {
    std::vector<int> poseAtoms;      // drawing atom indices, as given
    std::vector<Point3> flatPoints;  // drawn position minus centre, with the posed depth
    std::vector<Point3> posedPoints; // embedded position, centred and turned onto the drawing
    Point3 centre;                   // centroid of the drawn positions; z is 0
};

// 3D pose of the atoms from a distance-geometry embedding of the whole drawing; empty for an empty or
// out-of-range atom list or when the embedding fails.
std::optional<Pose3D> pose3D(const Document& drawing, const std::vector<int>& atoms);

// The drawing with the pose turned by a degrees about the x axis, then b degrees about the y axis, projected
// onto the page, blended with the drawing below 30 degrees, and its stereo bonds wedged afresh. A pose that
// does not fit the drawing, or an angle that is not finite, leaves the drawing unchanged.
Document project3D(const Document& drawing, const Pose3D& pose, double a, double b);

} // namespace chem
