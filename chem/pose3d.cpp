/*
 * Builds a 3D pose for chosen drawing atoms and projects it back onto the page as a turned
 * drawing. pose3D turns the drawing into a toolkit molecule, adds hydrogens and embeds one
 * conformer. It then fits the embedded positions of the chosen atoms onto their drawn positions
 * with a proper rotation, and keeps both sets centred on the drawn centroid. project3D takes a
 * Pose3D built from the same drawing, blends the flat and posed coordinates by the turn angle,
 * turns and projects them, then lets the toolkit choose wedges and hashes afresh from the new 2D
 * positions.
 */
#include "chem/pose3d.h"

#include "chem/conversion.h"

#include <Eigen/Dense>
#include <GraphMol/Conformer.h>
#include <GraphMol/DistGeomHelpers/Embedder.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace chem {
namespace {

constexpr double radiansPerDegree = 3.14159265358979323846 / 180;
// From this angle on only the pose counts; below it the pose is blended with the flat drawing.
constexpr double blendAngle = 30;

// Experimental torsions and basic knowledge (ETKDG version 2) with macrocycle terms, a fixed seed.
constexpr const char* embedParametersJson =
    "{\"useExpTorsionAnglePrefs\": true,\n"
    "            \"useBasicKnowledge\": true, \"ETversion\": 2, \"useMacrocycleTorsions\": true, "
    "\"useMacrocycle14config\": true,\n"
    "            \"enforceChirality\": true, \"randomSeed\": 12648430}";

// A copy of mol with every hydrogen added and one embedded 3D conformer, retried once from random
// coordinates; null when both attempts fail or the toolkit throws.
std::unique_ptr<RDKit::RWMol> embedded(const RDKit::RWMol& mol)
{
    try {
        auto withHs = std::make_unique<RDKit::RWMol>(mol);
        // The hydrogens are added to a copy, so the caller's molecule keeps its atoms.
        RDKit::MolOps::addHs(*withHs, false, false, nullptr, false);
        RDKit::DGeomHelpers::EmbedParameters params;
        RDKit::DGeomHelpers::updateEmbedParametersFromJSON(params, embedParametersJson);
        // The first attempt uses the default starting coordinates and the second starts from
        // random ones.
        for (const bool randomCoords : {false, true}) {
            params.useRandomCoords = randomCoords;
            std::vector<int> ids;
            RDKit::DGeomHelpers::EmbedMultipleConfs(*withHs, ids, 1, params);
            // Both an empty id list and a negative first id count as a failed embedding.
            if (!ids.empty() && ids.front() >= 0)
                return withHs;
        }
    } catch (...) {
        // An unsanitisable molecule may fail hydrogen addition; the embedding may throw on odd geometry.
    }
    return nullptr;
}

// All indices lie in the drawing's atom range; an empty list passes, which is why pose3D refuses
// it separately.
bool namesAtoms(const std::vector<int>& indices, const Document& drawing)
{
    const int count = int(drawing.atoms.size());
    return std::all_of(indices.begin(), indices.end(), [count](int k) { return k >= 0 && k < count; });
}

// Toolkit position of a drawing point.
Eigen::Vector3d toolkitPosition(QPointF p)
{
    // Page y grows downward, so it is negated; a point pointsPerUnit right of and below the origin
    // becomes (1, -1, 0).
    return Eigen::Vector3d(p.x() / pointsPerUnit, -p.y() / pointsPerUnit, 0);
}

} // namespace

std::optional<Pose3D> pose3D(const Document& drawing, const std::vector<int>& atoms)
{
    // The embedded conformer is indexed by drawing atom index below, so every index must lie
    // inside the drawing.
    if (atoms.empty() || !namesAtoms(atoms, drawing))
        return std::nullopt;
    const auto mol = moleculeFromDocument(drawing, true);
    prepareMolecule(*mol, true); // an unsanitised molecule is embedded as built
    const auto withHs = embedded(*mol);
    if (!withHs)
        return std::nullopt;

    // Drawing atom indices are used directly as conformer atom indices.
    const RDKit::Conformer& conf = withHs->getConformer();
    const Eigen::Index n = Eigen::Index(atoms.size());
    Eigen::Matrix3Xd p(3, n);
    Eigen::Matrix3Xd q(3, n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const RDGeom::Point3D& embeddedPos = conf.getAtomPos(unsigned(atoms[i]));
        p.col(i) << embeddedPos.x, embeddedPos.y, embeddedPos.z;
        q.col(i) = toolkitPosition(drawing.atoms[atoms[i]].pos);
    }
    // The drawn centroid is taken before q is centred, so the pose can be moved back onto the
    // page.
    const Eigen::Vector3d centre = q.rowwise().mean();
    p.colwise() -= p.rowwise().mean();
    q.colwise() -= centre;

    // Kabsch fit of the embedding onto the drawing, kept a proper rotation.
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(q * p.transpose(), Eigen::ComputeFullU | Eigen::ComputeFullV);
    const Eigen::Matrix3d& u = svd.matrixU();
    const Eigen::Matrix3d& v = svd.matrixV();
    // d is -1 when U·Vᵀ is a reflection. Flipping the last singular direction then keeps the fit a
    // rotation, because a mirrored fit would invert every stereocentre.
    const double d = (u * v.transpose()).determinant() < 0 ? -1 : 1;
    const Eigen::Matrix3d rotation = u * Eigen::Vector3d(1, 1, d).asDiagonal() * v.transpose();
    const Eigen::Matrix3Xd posed = rotation * p;

    Pose3D pose;
    pose.poseAtoms = atoms;
    // The drawing is flat, so the centre has no depth.
    pose.centre = {centre.x(), centre.y(), 0};
    for (Eigen::Index i = 0; i < n; ++i) {
        pose.posedPoints.push_back({posed(0, i), posed(1, i), posed(2, i)});
        // Flat points keep the posed depth, so blending them with the posed points only changes x
        // and y.
        pose.flatPoints.push_back({q(0, i), q(1, i), posed(2, i)});
    }
    return pose;
}

Document project3D(const Document& drawing, const Pose3D& pose, double a, double b)
{
    Document result = drawing;
    const std::size_t n = pose.poseAtoms.size();
    const bool fits = n == pose.flatPoints.size() && n == pose.posedPoints.size() &&
                      namesAtoms(pose.poseAtoms, drawing) && std::isfinite(a) && std::isfinite(b);
    if (n == 0 || !fits)
        return result;

    // g weights the pose and h the flat drawing. For example a = 15 and b = -6 give g = 15/30 =
    // 0.5 and h = 0.5, while any angle of 30 degrees or more gives g = 1.
    const double g = std::min(std::max(std::abs(a), std::abs(b)) / blendAngle, 1.0);
    const double h = 1 - g;
    const double cosA = std::cos(a * radiansPerDegree);
    const double sinA = std::sin(a * radiansPerDegree);
    const double cosB = std::cos(b * radiansPerDegree);
    const double sinB = std::sin(b * radiansPerDegree);
    std::vector<bool> inPose(drawing.atoms.size(), false);
    for (std::size_t i = 0; i < n; ++i) {
        const Point3& f = pose.flatPoints[i];
        const Point3& p = pose.posedPoints[i];
        const double x = h * f.x + g * p.x;
        const double y = h * f.y + g * p.y;
        const double z = p.z;
        // The turn by a is about the x axis (y, z to y1, z1). The turn by b is about the y axis,
        // and only its x is kept, because the projection drops depth.
        const double y1 = y * cosA - z * sinA;
        const double z1 = y * sinA + z * cosA;
        const double x2 = x * cosB + z1 * sinB;
        const int k = pose.poseAtoms[i];
        // The centre is added back and the result is scaled to points, with y negated back to page
        // direction.
        result.atoms[k].pos =
            QPointF((pose.centre.x + x2) * pointsPerUnit, (pose.centre.y + y1) * -pointsPerUnit);
        inPose[k] = true;
    }

    // The molecule is rebuilt from the unchanged drawing, and its conformer then gets every atom's
    // new position, including atoms that are not posed.
    const auto mol = moleculeFromDocument(drawing, true);
    // When preparation fails, the atoms are moved but the old stereo bonds are kept.
    if (!prepareMolecule(*mol, true))
        return result;
    RDKit::Conformer& conf = mol->getConformer();
    for (std::size_t i = 0; i < result.atoms.size(); ++i) {
        const Eigen::Vector3d t = toolkitPosition(result.atoms[i].pos);
        conf.setAtomPos(unsigned(i), RDGeom::Point3D(t.x(), t.y(), t.z()));
    }
    // Old bond directions are cleared so that WedgeMolBonds chooses from chirality and the new
    // coordinates alone.
    for (RDKit::Bond* bond : mol->bonds())
        bond->setBondDir(RDKit::Bond::NONE);
    RDKit::WedgeMolBonds(*mol, &conf);

    // Only wedges and hashes with both ends posed are cleared. Other stereo styles and bonds
    // reaching unposed atoms keep their look.
    for (Bond& bond : result.bonds)
        if (inPose[bond.a] && inPose[bond.b] &&
            (bond.stereo == BondStereo::Wedge || bond.stereo == BondStereo::Hash))
            bond.stereo = BondStereo::None;
    const unsigned count = unsigned(result.atoms.size());
    for (const RDKit::Bond* bond : mol->bonds()) {
        const unsigned c = bond->getBeginAtomIdx();
        const unsigned d = bond->getEndAtomIdx();
        const RDKit::Bond::BondDir dir = bond->getBondDir();
        // Only bonds whose narrow end is a posed drawing atom are taken, and ends past the
        // drawing's atoms are skipped.
        if (c >= count || d >= count || !inPose[c] ||
            (dir != RDKit::Bond::BEGINWEDGE && dir != RDKit::Bond::BEGINDASH))
            continue;
        const int e = result.bondBetween(int(c), int(d));
        if (e < 0)
            continue;
        Bond& drawn = result.bonds[e];
        // The drawn bond is turned so that its narrow end is at the toolkit's begin atom.
        drawn.a = int(c);
        drawn.b = int(d);
        drawn.stereo = dir == RDKit::Bond::BEGINWEDGE ? BondStereo::Wedge : BondStereo::Hash;
    }
    return result;
}

} // namespace chem
