#include "chem/conversion.h"

#include "chem/abbreviations.h"
#include "chem/components.h"
#include "chem/drawn_stereo.h"
#include "chem/elements.h"
#include "chem/grid.h"
#include "chem/projections.h"
#include "chem/smiles_text.h"

#include <GraphMol/Conformer.h>
#include <GraphMol/CoordGen.h>
#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/RingInfo.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>
#include <GraphMol/SubstanceGroup.h>
#include <RDGeneral/RDLog.h>

#include <QLineF>
#include <QRegularExpression>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/biconnected_components.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Points per toolkit unit that make the mean bond of the conformer 14.4; 9.6 when the bonds have no length.
double normalisingScale(const RDKit::ROMol& mol, const RDKit::Conformer& conf)
{
    double total = 0;
    for (const RDKit::Bond* bond : mol.bonds())
        total += (conf.getAtomPos(bond->getBeginAtomIdx()) - conf.getAtomPos(bond->getEndAtomIdx())).length();
    const unsigned count = mol.getNumBonds();
    return count != 0 && total > 1e-6 ? internalBondLength * count / total : pointsPerUnit;
}

// Label of a pseudo atom: its alias, else its R-group number as "R<n>", else nothing.
QString pseudoLabel(const RDKit::Atom& atom)
{
    std::string alias;
    if (atom.getPropIfPresent("molFileAlias", alias) && !alias.empty())
        return QString::fromStdString(alias);
    unsigned rgroup = 0;
    if (atom.getPropIfPresent("_MolFileRLabel", rgroup) && rgroup != 0)
        return QStringLiteral("R%1").arg(rgroup);
    return {};
}

BondStereo stereoOfDirection(RDKit::Bond::BondDir dir)
{
    switch (dir) {
    case RDKit::Bond::BEGINWEDGE:
        return BondStereo::Wedge;
    case RDKit::Bond::BEGINDASH:
        return BondStereo::Hash;
    case RDKit::Bond::UNKNOWN:
    case RDKit::Bond::EITHERDOUBLE:
        return BondStereo::Wavy;
    default:
        return BondStereo::None;
    }
}

// R-group number of a label "R<digits>"; empty for any other label, 0 when the number exceeds 32 bits.
std::optional<std::uint32_t> rgroupNumber(const QString& label)
{
    static const QRegularExpression rlabel(QStringLiteral("\\AR([0-9]+)\\z"));
    const QRegularExpressionMatch match = rlabel.match(label);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const std::uint32_t number = match.captured(1).toUInt(&ok);
    return ok ? number : 0;
}

// Toolkit atom of a drawing atom; label is the drawn label of a pseudo atom.
RDKit::Atom* toolkitAtom(const Atom& atom, const QString& label)
{
    auto* result = new RDKit::Atom(atom.z);
    result->setFormalCharge(atom.charge);
    result->setNumRadicalElectrons(unsigned(std::max(atom.radicals, 0)));
    if (atom.map > 0)
        result->setProp("molAtomMapNumber", atom.map);
    if (atom.z == 0 && !label.isEmpty()) {
        if (const auto rgroup = rgroupNumber(label)) {
            result->setProp("_MolFileRLabel", unsigned(*rgroup));
            result->setIsotope(*rgroup);
        } else {
            result->setProp("molFileAlias", label.toStdString());
        }
    }
    return result;
}

RDKit::Bond::BondType toolkitBondType(int order)
{
    switch (order) {
    case 2:
        return RDKit::Bond::DOUBLE;
    case 3:
        return RDKit::Bond::TRIPLE;
    default:
        return RDKit::Bond::SINGLE;
    }
}

// Atoms with four single bonds and no configuration that conf draws as an upright cross, which reads back as
// a Fischer projection.
std::vector<int> unspecifiedCrosses(const RDKit::ROMol& mol, const RDKit::Conformer& conf)
{
    std::vector<int> crosses;
    for (const RDKit::Atom* atom : mol.atoms()) {
        if (atom->getDegree() != 4 || atom->getChiralTag() != RDKit::Atom::CHI_UNSPECIFIED)
            continue;
        const RDGeom::Point3D& c = conf.getAtomPos(atom->getIdx());
        std::vector<QPointF> ends;
        for (const RDKit::Bond* bond : mol.atomBonds(atom)) {
            if (bond->getBondType() != RDKit::Bond::SINGLE)
                break;
            const RDGeom::Point3D& p = conf.getAtomPos(bond->getOtherAtomIdx(atom->getIdx()));
            ends.emplace_back(p.x, p.y);
        }
        if (chem::isUprightCross(QPointF(c.x, c.y), ends))
            crosses.push_back(int(atom->getIdx()));
    }
    return crosses;
}

// Those of atoms that have a configuration in mol.
std::vector<int> withConfiguration(const RDKit::ROMol& mol, const std::vector<int>& atoms)
{
    std::vector<int> kept;
    for (int atom : atoms) {
        if (mol.getAtomWithIdx(unsigned(atom))->getChiralTag() != RDKit::Atom::CHI_UNSPECIFIED)
            kept.push_back(atom);
    }
    return kept;
}

// The atoms among candidates that keep a configuration through the toolkit's stereo perception when each is
// given one; all of them when the molecule cannot be perceived.
std::vector<int> stereocentresAmong(const RDKit::ROMol& mol, const std::vector<int>& candidates)
{
    if (candidates.empty())
        return {};
    RDKit::RWMol copy(mol);
    try {
        for (int atom : candidates) {
            RDKit::Atom* a = copy.getAtomWithIdx(unsigned(atom));
            if (a->getChiralTag() == RDKit::Atom::CHI_UNSPECIFIED)
                a->setChiralTag(RDKit::Atom::CHI_TETRAHEDRAL_CW);
        }
        RDKit::MolOps::assignStereochemistry(copy, true, true, false);
    } catch (...) {
        return candidates;
    }
    return withConfiguration(copy, candidates);
}

// Turns the conformer about the origin by degrees.
void rotate(RDKit::Conformer& conf, double degrees)
{
    const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
    for (RDGeom::Point3D& p : conf.getPositions())
        p = RDGeom::Point3D(p.x * c - p.y * s, p.x * s + p.y * c, p.z);
}

// Stereocentres without a configuration must not be drawn as upright crosses: the first of a few turns of
// the whole layout that leaves none.
void tiltUnspecifiedCrosses(const RDKit::ROMol& mol, RDKit::Conformer& conf)
{
    if (stereocentresAmong(mol, unspecifiedCrosses(mol, conf)).empty())
        return;
    double turned = 0;
    for (double degrees : {15.0, -15.0, 30.0, -30.0, 45.0}) {
        rotate(conf, degrees - turned);
        turned = degrees;
        if (stereocentresAmong(mol, unspecifiedCrosses(mol, conf)).empty())
            return;
    }
}

bool hasDummyAtom(const RDKit::ROMol& mol)
{
    for (const RDKit::Atom* atom : mol.atoms()) {
        if (atom->getAtomicNum() == 0)
            return true;
    }
    return false;
}

// Whether a bond of mol is still aromatic: the kekuliser found no Kekulé form, or was not run.
bool keepsAromaticBonds(const RDKit::ROMol& mol)
{
    for (const RDKit::Bond* bond : mol.bonds()) {
        if (bond->getIsAromatic())
            return true;
    }
    return false;
}

// Work allowed to the kekuliser's retries of one molecule in the units of kekulisationBounded: at most about
// a second of retries (0.6 s measured for 400 atoms and 6 dummies, 0.9 s for 800 atoms and 4).
constexpr double kekulisationBudget = 1 << 24;

// The work of the kekuliser's retries of mol in the units of kekulisationBudget: 0 where it makes none.
double kekulisationWork(const RDKit::ROMol& mol)
{
    if (!hasDummyAtom(mol))
        return 0;
    // Each ring system the kekuliser treats lies within one block (biconnected component) of the bond graph,
    // so a block's atoms bound the system's. A system with aromatic atoms and d dummies whose first try fails
    // is tried 2^d - 1 times more, each try costing up to about n^2 units of some 50 ns for its n atoms (the
    // tries search with backtracking) and a pass over every bond of the molecule. A block without aromatic
    // atoms or bonds gives the kekuliser nothing to place, and its dummies no retries.
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                                        boost::property<boost::edge_index_t, std::size_t>>;
    Graph graph(mol.getNumAtoms());
    for (const RDKit::Bond* bond : mol.bonds())
        boost::add_edge(bond->getBeginAtomIdx(), bond->getEndAtomIdx(), std::size_t(bond->getIdx()), graph);
    std::vector<std::size_t> blockOfBond(mol.getNumBonds());
    const std::size_t blockCount = boost::biconnected_components(
        graph, boost::make_iterator_property_map(blockOfBond.begin(), boost::get(boost::edge_index, graph)));

    struct Block {
        std::vector<unsigned> atoms;
        bool aromatic = false;
    };
    std::vector<Block> blocks(blockCount);
    for (const RDKit::Bond* bond : mol.bonds()) {
        Block& block = blocks[blockOfBond[bond->getIdx()]];
        block.atoms.push_back(bond->getBeginAtomIdx());
        block.atoms.push_back(bond->getEndAtomIdx());
        block.aromatic =
            block.aromatic || bond->getIsAromatic() || bond->getBondType() == RDKit::Bond::AROMATIC;
    }
    double work = 0;
    for (Block& block : blocks) {
        // A single bond (two atom entries) is no ring.
        if (block.atoms.size() <= 2)
            continue;
        std::sort(block.atoms.begin(), block.atoms.end());
        block.atoms.erase(std::unique(block.atoms.begin(), block.atoms.end()), block.atoms.end());
        int dummies = 0;
        for (unsigned index : block.atoms) {
            const RDKit::Atom* atom = mol.getAtomWithIdx(index);
            dummies += atom->getAtomicNum() == 0;
            block.aromatic = block.aromatic || atom->getIsAromatic();
        }
        if (!block.aromatic)
            continue;
        const double n = double(block.atoms.size());
        work += (std::ldexp(1.0, dummies) - 1) * (n * n + mol.getNumBonds());
    }
    return work;
}

} // namespace

bool kekulisationBounded(const RDKit::ROMol& mol)
{
    return kekulisationWork(mol) <= kekulisationBudget;
}

Document documentFromMol(RDKit::RWMol& mol, double scale)
{
    if (kekulisationBounded(mol)) {
        try {
            RDKit::MolOps::Kekulize(mol, true, 100);
        } catch (...) {
            // An aromatic system without a Kekulé form keeps its aromatic bonds, drawn as single bonds.
        }
    }
    const RDKit::Conformer& conf = mol.getConformer();
    if (scale == 0)
        scale = normalisingScale(mol, conf);

    Document drawing;
    drawing.atoms.reserve(mol.getNumAtoms());
    for (const RDKit::Atom* source : mol.atoms()) {
        const RDGeom::Point3D& p = conf.getAtomPos(source->getIdx());
        Atom atom;
        atom.pos = QPointF(scale * p.x, -scale * p.y);
        atom.z = source->getAtomicNum();
        atom.charge = source->getFormalCharge();
        if (atom.z == 0)
            atom.label = pseudoLabel(*source);
        source->getPropIfPresent("molAtomMapNumber", atom.map);
        atom.radicals = int(std::min(source->getNumRadicalElectrons(), 2u));
        drawing.atoms.push_back(atom);
    }
    drawing.bonds.reserve(mol.getNumBonds());
    for (const RDKit::Bond* source : mol.bonds()) {
        Bond bond;
        bond.a = int(source->getBeginAtomIdx());
        bond.b = int(source->getEndAtomIdx());
        bond.order = source->getBondType() == RDKit::Bond::DOUBLE   ? 2
                     : source->getBondType() == RDKit::Bond::TRIPLE ? 3
                                                                    : 1;
        bond.stereo = stereoOfDirection(source->getBondDir());
        drawing.bonds.push_back(bond);
    }
    return drawing;
}

namespace {

// A bond's direction and ends, which wedging sets.
struct BondEnds {
    RDKit::Bond::BondDir dir;
    unsigned begin, end;
};

std::vector<BondEnds> bondEnds(const RDKit::ROMol& mol)
{
    std::vector<BondEnds> ends;
    ends.reserve(mol.getNumBonds());
    for (const RDKit::Bond* bond : mol.bonds())
        ends.push_back({bond->getBondDir(), bond->getBeginAtomIdx(), bond->getEndAtomIdx()});
    return ends;
}

void restoreBondEnds(RDKit::ROMol& mol, const std::vector<BondEnds>& ends)
{
    for (RDKit::Bond* bond : mol.bonds()) {
        const BondEnds& kept = ends[bond->getIdx()];
        bond->setBondDir(kept.dir);
        bond->setBeginAtomIdx(kept.begin);
        bond->setEndAtomIdx(kept.end);
    }
}

// CoordGen's time grows steeply with the size of rings and molecules (a ring of 32 atoms takes it 0.5 s, one
// of 38 more than a minute, 440 atoms in 80 rings more than 100 s): it lays out only molecules within these.
constexpr unsigned coordGenAtoms = 100;
constexpr std::size_t coordGenRingAtoms = 30;

bool coordGenBounded(const RDKit::ROMol& mol)
{
    const RDKit::RingInfo& rings = *mol.getRingInfo();
    if (mol.getNumAtoms() > coordGenAtoms || !rings.isInitialized())
        return false;
    for (const std::vector<int>& ring : rings.atomRings()) {
        if (ring.size() > coordGenRingAtoms)
            return false;
    }
    return true;
}

// Turns the layout of mol's conformer off upright crosses and wedges it; the stereo it leaves undecided.
int wedgedLayout(RDKit::RWMol& mol)
{
    tiltUnspecifiedCrosses(mol, mol.getConformer());
    chem::mirrorMisdrawnDoubleBondEnds(mol);
    RDKit::WedgeMolBonds(mol, &mol.getConformer());
    int undecided = chem::undecidedStereo(mol);
    if (undecided > 0) {
        chem::rewedgeUndecidedCentres(mol);
        undecided = chem::undecidedStereo(mol);
    }
    return undecided;
}

} // namespace

void standardLayout2D(RDKit::RWMol& mol)
{
    const std::vector<BondEnds> unwedged = bondEnds(mol);
    RDDepict::compute2DCoords(mol, nullptr, true, true, 0, 0, 0, false, false);
    int undecided = wedgedLayout(mol);
    // Another layout in place of the one kept, where it leaves less undecided.
    const auto layOutInstead = [&](const std::function<void()>& layOut) {
        const RDKit::Conformer kept = mol.getConformer();
        const std::vector<BondEnds> wedged = bondEnds(mol);
        restoreBondEnds(mol, unwedged);
        layOut();
        const int now = wedgedLayout(mol);
        if (now < undecided) {
            undecided = now;
            return;
        }
        mol.clearConformers();
        mol.addConformer(new RDKit::Conformer(kept), true);
        restoreBondEnds(mol, wedged);
    };
    // The toolkit's layout draws some ring double bonds of macrocycles against their stereo and puts atoms of
    // some cages on one point; CoordGen's may not.
    if (undecided > 0 && coordGenBounded(mol))
        layOutInstead([&mol] { RDKit::CoordGen::addCoords(mol); });
    // Neither draws an E double bond in a ring of 8, nor some double bonds close together in large rings:
    // their rings placed to draw them as stated, the rest laid out around them.
    if (undecided > 0) {
        const RDGeom::INT_POINT2D_MAP rings = chem::ringsAsStated(mol);
        if (!rings.empty())
            layOutInstead(
                [&] { RDDepict::compute2DCoords(mol, &rings, false, true, 0, 0, 0, false, false); });
    }
    // What no layout draws as stated is drawn open rather than as the other configuration.
    if (undecided > 0) {
        const int opened = chem::openUndecidedDoubleBonds(mol);
        if (opened > 0)
            LayoutNotes::add("the layout cannot draw the E/Z of " + std::to_string(opened) +
                             (opened == 1 ? " double bond" : " double bonds") +
                             " as the molecule states it, and leaves " + (opened == 1 ? "it" : "them") +
                             " open");
    }
    // A double bond drawn plainly has the geometry of its drawing; one whose E/Z the molecule leaves open
    // gets a wavy neighbour, which says so in the drawing and in the MOL block.
    chem::markOpenDoubleBonds(mol);
}

namespace {

thread_local LayoutNotes* innermostNotes = nullptr;

} // namespace

LayoutNotes::LayoutNotes() : outer_(innermostNotes)
{
    innermostNotes = this;
}

LayoutNotes::~LayoutNotes()
{
    innermostNotes = outer_;
}

void LayoutNotes::add(const std::string& sentence)
{
    if (innermostNotes && std::find(innermostNotes->sentences_.begin(), innermostNotes->sentences_.end(),
                                    sentence) == innermostNotes->sentences_.end())
        innermostNotes->sentences_.push_back(sentence);
}

std::unique_ptr<RDKit::RWMol> smilesAsWritten(const std::string& smiles)
{
    RDKit::SmilesParserParams asWritten;
    asWritten.sanitize = false;
    asWritten.removeHs = false;
    try {
        return std::unique_ptr<RDKit::RWMol>(RDKit::SmilesToMol(smiles, asWritten));
    } catch (...) {
        return nullptr;
    }
}

std::optional<Failure> refusalAsWritten(const RDKit::ROMol& raw)
{
    const int largest = largestMoleculeSize(raw);
    if (largest > chem::maxMoleculeAtoms)
        return Failure{chem::moleculeTooLarge(largest)};
    if (!kekulisationBounded(raw))
        return Failure{"aromatic rings with too many dummy atoms for the kekuliser"};
    return std::nullopt;
}

namespace {

// The molecule to draw from the text as written and the reader's sanitised parse of it (null when that
// failed).
Result<std::unique_ptr<RDKit::RWMol>> settledMolecule(std::unique_ptr<RDKit::RWMol> raw,
                                                      std::unique_ptr<RDKit::RWMol> mol,
                                                      const ReadingRules& rules)
{
    if (mol && kekulisationBounded(*mol))
        return mol;
    // Not sanitised, or aromaticity perceived over dummy atoms that the kekuliser could not take back in
    // bounded time: the Kekulé form of the text, if it has one, else the text as written where the rules
    // allow it.
    if (mol || rules.drawUnsanitised) {
        try {
            if (rules.removeHydrogens)
                RDKit::MolOps::removeHs(*raw, false, true, false);
            auto kekule = std::make_unique<RDKit::RWMol>(*raw);
            if (prepareMolecule(*kekule, false))
                return kekule;
        } catch (...) {
            // A failed clean-up leaves the text as written.
        }
        if (rules.drawUnsanitised)
            return raw;
    }
    return Failure{"the molecule does not sanitise"};
}

// The toolkit's error log, taken over while this lives: its parsers say there, rather than in an exception,
// why a text does not parse. The log the process had (none, unless a user of the toolkit started it) comes
// back afterwards.
class ToolkitErrors {
public:
    ToolkitErrors() : previous_(rdErrorLog)
    {
        rdErrorLog = std::make_shared<boost::logging::rdLogger>(&text_);
    }
    ~ToolkitErrors() { rdErrorLog = previous_; }
    ToolkitErrors(const ToolkitErrors&) = delete;
    ToolkitErrors& operator=(const ToolkitErrors&) = delete;

    // The first message, without its time stamp and the "... Error: " that names the parser; empty when
    // nothing was logged.
    std::string first() const
    {
        std::string line = text_.str();
        line = line.substr(0, line.find('\n'));
        const std::size_t stamp = line.rfind("] ", 16);
        if (!line.empty() && line.front() == '[' && stamp != std::string::npos)
            line.erase(0, stamp + 2);
        const std::size_t named = line.find("Error: ");
        if (named != std::string::npos)
            line.erase(0, named + 7);
        return line;
    }

private:
    std::ostringstream text_;
    RDLogger previous_;
};

} // namespace

Result<std::unique_ptr<RDKit::RWMol>> boundedMolecule(const MoleculeParse& parse, const ReadingRules& rules,
                                                      AtomBudget& budget, long prepaid)
{
    // Why a parse gave nothing: the toolkit's exception, or the first error it logged.
    std::string cause;
    const auto parsed = [&parse, &cause](bool sanitize) -> std::unique_ptr<RDKit::RWMol> {
        const ToolkitErrors errors;
        try {
            std::unique_ptr<RDKit::RWMol> mol = parse(sanitize);
            if (!mol)
                cause = errors.first();
            return mol;
        } catch (const std::exception& e) {
            cause = e.what();
        } catch (...) {
        }
        return nullptr;
    };
    std::unique_ptr<RDKit::RWMol> raw = parsed(false);
    if (!raw)
        return Failure{cause.empty() ? std::string("the text does not parse")
                                     : "the text does not parse: " + cause};
    if (std::optional<Failure> refusal = refusalAsWritten(*raw))
        return *refusal;
    if (!budget.take(std::max(0L, moleculesWeight(*raw) - prepaid)))
        return budget.failure();
    cause.clear();
    Result<std::unique_ptr<RDKit::RWMol>> settled = settledMolecule(std::move(raw), parsed(true), rules);
    if (!settled && !cause.empty())
        return Failure{settled.reason() + ": " + cause};
    return settled;
}

namespace {

// Brings back onto the paintable range each coordinate that the rounding of a text format carried just past
// it: a drawing saved at 1e6 points is 104166.6667 Angstrom in a MOL block, which reads as 1000000.0003.
void pullInRounding(Document& drawing)
{
    constexpr double rounding = 0.01;
    for (Atom& atom : drawing.atoms) {
        for (qreal* v : {&atom.pos.rx(), &atom.pos.ry()}) {
            if (std::abs(*v) > maxPaintableCoordinate && std::abs(*v) <= maxPaintableCoordinate + rounding)
                *v = std::copysign(maxPaintableCoordinate, *v);
        }
    }
}

// A tenth of the mean bond: the toolkit reads no E/Z at a double bond of about 0.3 points.
constexpr double shortestNormalisedBond = internalBondLength / 10;

// The shortest bond of the drawing that has a length in the plane; infinity when none has.
double shortestBond(const Document& drawing)
{
    double shortest = std::numeric_limits<double>::infinity();
    for (const Bond& bond : drawing.bonds) {
        const double length = QLineF(drawing.atoms[bond.a].pos, drawing.atoms[bond.b].pos).length();
        if (length > 0)
            shortest = std::min(shortest, length);
    }
    return shortest;
}

// The largest coordinate of the drawing's atoms, either way of the origin.
double farthestCoordinate(const Document& drawing)
{
    double farthest = 0;
    for (const Atom& atom : drawing.atoms)
        farthest = std::max({farthest, std::abs(atom.pos.x()), std::abs(atom.pos.y())});
    return farthest;
}

// Drawing of mol at scale, with the coordinates that rounding carried just past the paintable range brought
// back.
Document drawnAt(RDKit::RWMol& mol, double scale)
{
    Document drawing = documentFromMol(mol, scale);
    pullInRounding(drawing);
    return drawing;
}

} // namespace

Result<Document> drawnMolecule(RDKit::RWMol& mol, double scale)
{
    Document drawing = documentFromMol(mol, scale);
    if (keepsAromaticBonds(mol))
        return Failure{"aromatic bonds without a Kekulé form"};
    if (scale != 0)
        return drawing;
    pullInRounding(drawing);
    const bool paints = drawing.unpaintableReason().empty();
    if (paints && shortestBond(drawing) >= shortestNormalisedBond)
        return drawing;
    // Bonds far shorter than the others, made 14.4 points long on the mean, carry the atoms past the
    // paintable range (a saved drawing of 1-point bonds beside an atom 90,000 points away) or come out too
    // short for the toolkit to read an E/Z from (14.4-point bonds beside one of 3000 points). Such a molecule
    // keeps the size its coordinates give, a saved drawing's own, at which the toolkit reads the block's
    // stereo; where that does not paint either, it is refused, unless the normalised size paints: then it
    // takes the largest size that does, between the two.
    Document own = drawnAt(mol, pointsPerUnit);
    if (std::string reason = own.unpaintableReason(); !reason.empty()) {
        if (!paints)
            return Failure{reason};
        own = drawnAt(mol, pointsPerUnit * maxPaintableCoordinate / farthestCoordinate(own));
    }
    return !paints || shortestBond(own) > shortestBond(drawing) ? own : drawing;
}

namespace {

// Connected molecules each laid out on its own: their drawings, and the index of each atom and bond of a
// drawing in the molecule it came from.
struct LaidOutMolecules {
    std::vector<Document> drawings;
    std::vector<std::vector<int>> atoms;
    std::vector<std::vector<int>> bonds;
};

// Adds the drawings of mol's connected molecules to laid, each after the standard 2D layout on its own; the
// first drawing that fails.
std::optional<Failure> layOutEach(RDKit::RWMol& mol, LaidOutMolecules& laid)
{
    std::vector<std::vector<int>> atomsOf;
    const std::vector<RDKit::ROMOL_SPTR> pieces =
        RDKit::MolOps::getMolFrags(mol, false, nullptr, &atomsOf, false);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        RDKit::RWMol piece(*pieces[p]);
        standardLayout2D(piece);
        Result<Document> drawn = drawnMolecule(piece, 0);
        if (!drawn)
            return drawn.failure();
        const std::vector<int>& atoms = atomsOf[p];
        std::vector<int> bonds;
        bonds.reserve(drawn->bonds.size());
        for (const Bond& bond : drawn->bonds)
            bonds.push_back(int(mol.getBondBetweenAtoms(unsigned(atoms[std::size_t(bond.a)]),
                                                        unsigned(atoms[std::size_t(bond.b)]))
                                    ->getIdx()));
        laid.drawings.push_back(std::move(*drawn));
        laid.atoms.push_back(atoms);
        laid.bonds.push_back(std::move(bonds));
    }
    return std::nullopt;
}

// The drawings set out as the grid of a record file sets out its records, each atom and bond at its index in
// a drawing of that many: the toolkit's own packing of many molecules takes time cubic in their number.
Document gridInPlace(const LaidOutMolecules& laid, std::size_t atoms, std::size_t bonds)
{
    const Document placed = chem::gridOf(laid.drawings);
    // The grid appends the drawings in turn: its atom and bond first + k are atom and bond k of a drawing.
    std::vector<int> atomAt, bondAt;
    atomAt.reserve(placed.atoms.size());
    bondAt.reserve(placed.bonds.size());
    for (std::size_t d = 0; d < laid.drawings.size(); ++d) {
        atomAt.insert(atomAt.end(), laid.atoms[d].begin(), laid.atoms[d].end());
        bondAt.insert(bondAt.end(), laid.bonds[d].begin(), laid.bonds[d].end());
    }
    Document out;
    out.atoms.resize(atoms);
    out.bonds.resize(bonds);
    for (std::size_t i = 0; i < placed.atoms.size(); ++i)
        out.atoms[std::size_t(atomAt[i])] = placed.atoms[i];
    for (std::size_t i = 0; i < placed.bonds.size(); ++i) {
        Bond bond = placed.bonds[i];
        bond.a = atomAt[std::size_t(bond.a)];
        bond.b = atomAt[std::size_t(bond.b)];
        out.bonds[std::size_t(bondAt[i])] = bond;
    }
    return out;
}

// Drawing of a molecule after the standard 2D layout of each of its connected molecules on its own, set out
// in a grid. Atoms and bonds keep the molecule's order.
Result<Document> laidOutPieces(RDKit::RWMol& mol)
{
    std::vector<int> pieceOfAtom;
    if (RDKit::MolOps::getMolFrags(mol, pieceOfAtom) <= 1) {
        standardLayout2D(mol);
        return drawnMolecule(mol, 0);
    }
    LaidOutMolecules laid;
    if (std::optional<Failure> failed = layOutEach(mol, laid))
        return *failed;
    return gridInPlace(laid, mol.getNumAtoms(), mol.getNumBonds());
}

// Whether the toolkit read a molecule of a SMILES as the text scan says: its atoms, and its ring bonds last
// in the scan's order, none at a hydrogen (removing hydrogens would change the order).
bool readAsScanned(const RDKit::ROMol& raw, const chem::SmilesMolecule& molecule)
{
    const std::size_t rings = molecule.ringBonds.size();
    if (raw.getNumAtoms() != unsigned(molecule.atoms) || raw.getNumBonds() < rings)
        return false;
    const std::size_t first = raw.getNumBonds() - rings;
    for (std::size_t r = 0; r < rings; ++r) {
        const RDKit::Bond* bond = raw.getBondWithIdx(unsigned(first + r));
        const chem::RingBond& ring = molecule.ringBonds[r];
        const unsigned a = bond->getBeginAtomIdx(), b = bond->getEndAtomIdx();
        if (std::min(a, b) != unsigned(std::min(ring.from, ring.to)) ||
            std::max(a, b) != unsigned(std::max(ring.from, ring.to)) ||
            bond->getBeginAtom()->getAtomicNum() == 1 || bond->getEndAtom()->getAtomicNum() == 1)
            return false;
    }
    return true;
}

// The index each bond of the molecules of a SMILES has in the toolkit's reading of the whole text, where it
// adds every ring bond after all other bonds: the other bonds molecule after molecule, then the ring bonds
// by ring number, and as written. bonds[m] is the number of bonds of molecule m, its ring bonds last.
std::vector<std::vector<int>> wholeBondIndices(const std::vector<chem::SmilesMolecule>& molecules,
                                               const std::vector<std::size_t>& bonds)
{
    std::vector<std::vector<int>> index(molecules.size());
    int next = 0;
    std::vector<std::pair<int, std::pair<std::size_t, std::size_t>>> rings; // number, (molecule, bond)
    for (std::size_t m = 0; m < molecules.size(); ++m) {
        const std::size_t others = bonds[m] - molecules[m].ringBonds.size();
        index[m].resize(bonds[m]);
        for (std::size_t b = 0; b < others; ++b)
            index[m][b] = next++;
        for (std::size_t r = 0; r < molecules[m].ringBonds.size(); ++r)
            rings.emplace_back(molecules[m].ringBonds[r].number, std::pair(m, others + r));
    }
    std::stable_sort(rings.begin(), rings.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [number, bond] : rings)
        index[bond.first][bond.second] = next++;
    return index;
}

// The drawing of a SMILES of several molecules, each parsed, sanitised and laid out on its own as the records
// of a .smi file are, and set out as the toolkit's reading of the whole text would be: that reading perceives
// the molecules together, in time that grows with their number times their size. Empty where only the whole
// reading can tell what it gives: a molecule that does not read (the cause names the whole text and counts
// its atoms), that the toolkit reads otherwise than the scan says or that the kekuliser would retry (its
// work is bounded over the whole); paid is then the weight already taken from the budget. A cage such as
// cubane is laid out as it is alone, as in a .smi file: the whole reading would keep its symmetric extra
// rings for some of its molecules only.
std::optional<Result<Document>> laidOutOneByOne(const std::vector<chem::SmilesMolecule>& molecules,
                                                AtomBudget& budget, long& paid)
{
    const ToolkitErrors errors;
    // As written first, for what the whole reading refuses before it sanitises.
    long weight = 0;
    int largest = 0;
    for (const chem::SmilesMolecule& molecule : molecules) {
        const std::unique_ptr<RDKit::RWMol> raw = smilesAsWritten(std::string(molecule.text));
        if (!raw || !readAsScanned(*raw, molecule) || kekulisationWork(*raw) > 0)
            return std::nullopt;
        largest = std::max(largest, largestMoleculeSize(*raw));
        weight += moleculesWeight(*raw);
    }
    if (largest > chem::maxMoleculeAtoms)
        return Result<Document>(Failure{chem::moleculeTooLarge(largest)});
    if (!budget.take(weight))
        return Result<Document>(budget.failure());
    paid = weight;

    LaidOutMolecules laid;
    std::vector<std::size_t> moleculeOf; // of each drawing
    std::vector<std::size_t> bonds;
    bonds.reserve(molecules.size());
    int atoms = 0;
    for (const chem::SmilesMolecule& molecule : molecules) {
        std::unique_ptr<RDKit::RWMol> mol;
        try {
            mol.reset(RDKit::SmilesToMol(std::string(molecule.text), RDKit::SmilesParserParams()));
        } catch (...) {
        }
        const std::size_t first = laid.drawings.size();
        if (!mol || mol->getNumBonds() < molecule.ringBonds.size() || kekulisationWork(*mol) > 0 ||
            layOutEach(*mol, laid))
            return std::nullopt;
        for (std::size_t d = first; d < laid.drawings.size(); ++d) {
            for (int& atom : laid.atoms[d])
                atom += atoms;
            moleculeOf.push_back(bonds.size());
        }
        atoms += int(mol->getNumAtoms());
        bonds.push_back(mol->getNumBonds());
    }
    const std::vector<std::vector<int>> whole = wholeBondIndices(molecules, bonds);
    std::size_t bondCount = 0;
    for (std::size_t count : bonds)
        bondCount += count;
    for (std::size_t d = 0; d < laid.drawings.size(); ++d)
        for (int& bond : laid.bonds[d])
            bond = whole[moleculeOf[d]][std::size_t(bond)];
    return Result<Document>(gridInPlace(laid, std::size_t(atoms), bondCount));
}

} // namespace

Result<Document> laidOutMolecule(const MoleculeParse& parse, AtomBudget& budget, long prepaid)
{
    Result<std::unique_ptr<RDKit::RWMol>> mol = boundedMolecule(parse, ReadingRules{}, budget, prepaid);
    if (!mol)
        return mol.failure();
    return laidOutPieces(**mol);
}

Result<Document> laidOutSmiles(const std::string& smiles, AtomBudget& budget)
{
    if (std::optional<Failure> foreign = chem::nonAsciiCharacter(smiles))
        return *foreign;
    if (std::optional<Failure> wrapped = chem::wrappedCharge(smiles))
        return *wrapped;
    long paid = 0;
    if (const std::optional<std::vector<chem::SmilesMolecule>> molecules = chem::topLevelMolecules(smiles))
        if (std::optional<Result<Document>> laid = laidOutOneByOne(*molecules, budget, paid))
            return std::move(*laid);
    return laidOutMolecule(
        [&smiles](bool sanitize) {
            return sanitize ? std::unique_ptr<RDKit::RWMol>(
                                  RDKit::SmilesToMol(smiles, RDKit::SmilesParserParams()))
                            : smilesAsWritten(smiles);
        },
        budget, paid);
}

bool drawingOnly(const Bond& bond)
{
    return bond.stereo == BondStereo::Interaction || (bond.stereo == BondStereo::Partial && bond.order == 1);
}

namespace {

// Molecule of work, a drawing after label expansion and projection rewriting; drawing holds the drawn labels.
std::unique_ptr<RDKit::RWMol> buildMolecule(const Document& work, const Document& drawing)
{
    auto mol = std::make_unique<RDKit::RWMol>();
    auto conf = std::make_unique<RDKit::Conformer>(unsigned(work.atoms.size()));
    const int drawnAtoms = int(drawing.atoms.size());
    for (int i = 0; i < int(work.atoms.size()); ++i) {
        const Atom& atom = work.atoms[i];
        const QString label = i < drawnAtoms ? drawing.atoms[i].label : QString();
        mol->addAtom(toolkitAtom(atom, label), true, true);
        conf->setAtomPos(unsigned(i),
                         RDGeom::Point3D(atom.pos.x() / pointsPerUnit, -atom.pos.y() / pointsPerUnit, 0));
    }
    for (const Bond& bond : work.bonds) {
        // A bond of an atom to itself, or a second bond between two atoms, adds no chemistry.
        if (drawingOnly(bond) || bond.a == bond.b ||
            mol->getBondBetweenAtoms(unsigned(bond.a), unsigned(bond.b)))
            continue;
        mol->addBond(unsigned(bond.a), unsigned(bond.b), toolkitBondType(bond.order));
        RDKit::Bond* added = mol->getBondBetweenAtoms(unsigned(bond.a), unsigned(bond.b));
        switch (bond.stereo) {
        case BondStereo::Wedge:
            added->setBondDir(RDKit::Bond::BEGINWEDGE);
            added->setProp("_MolFileBondStereo", 1u);
            break;
        case BondStereo::Hash:
            added->setBondDir(RDKit::Bond::BEGINDASH);
            added->setProp("_MolFileBondStereo", 6u);
            break;
        case BondStereo::Wavy:
            added->setBondDir(RDKit::Bond::UNKNOWN);
            added->setProp("_MolFileBondStereo", 4u);
            break;
        default:
            break;
        }
    }
    conf->set3D(false);
    mol->addConformer(conf.release(), true);
    return mol;
}

// The crosses whose centre the toolkit perceives as a stereocentre once every cross is read as a Fischer
// projection; all of them when the molecule does not sanitise.
std::vector<int> fischerStereocentres(const RDKit::RWMol& mol, const std::vector<int>& crosses)
{
    RDKit::RWMol copy(mol);
    return prepareMolecule(copy, true) ? withConfiguration(copy, crosses) : crosses;
}

// Throws OverValentAtom for the first atom whose bond orders sum to more than maxToolkitValence: the toolkit
// then leaves its valence uncomputed and fails with an internal error in every later step.
void requireToolkitValences(const RDKit::ROMol& mol, int drawnAtoms)
{
    for (const RDKit::Atom* atom : mol.atoms()) {
        double valence = 0;
        for (const RDKit::Bond* bond : mol.atomBonds(atom))
            valence += bond->getValenceContrib(atom);
        if (valence > maxToolkitValence)
            throw OverValentAtom(int(atom->getIdx()), drawnAtoms, valence);
    }
}

} // namespace

std::unique_ptr<RDKit::RWMol> moleculeFromDocument(const Document& drawing, bool expand)
{
    return moleculeFromDocument(expand ? chem::expansionOf(drawing) : chem::Expansion{drawing, drawing});
}

std::unique_ptr<RDKit::RWMol> moleculeFromDocument(const chem::Expansion& expansion)
{
    const Document& drawing = expansion.drawing;
    // The toolkit keeps atomic numbers in eight bits: a larger one would silently become another element.
    const std::string unknown = chem::unknownElement(drawing.atoms);
    if (!unknown.empty())
        throw std::invalid_argument(unknown);
    const Document& work = expansion.expanded;
    // A cross at an atom that is no stereocentre (a tert-butyl carbon) is no projection: it gets no wedges.
    const std::vector<int> crosses = chem::fischerCentres(work);
    std::unique_ptr<RDKit::RWMol> mol = buildMolecule(chem::projectionsAsWedges(work, crosses), drawing);
    requireToolkitValences(*mol, int(drawing.atoms.size()));
    if (crosses.empty())
        return mol;
    const std::vector<int> centres = fischerStereocentres(*mol, crosses);
    if (centres.size() == crosses.size())
        return mol;
    return buildMolecule(chem::projectionsAsWedges(work, centres), drawing);
}

OverValentAtom::OverValentAtom(int atom, int drawnAtoms, double valence)
    : std::invalid_argument(
          (atom < drawnAtoms ? "atom " + std::to_string(atom) : std::string("an atom of a label")) +
          " has bonds of order " + QString::number(valence).toStdString() + " in all, more than the " +
          std::to_string(maxToolkitValence) + " the chemistry toolkit holds"),
      atom(atom)
{
}

namespace {

// False, with what writers need of a molecule that did not sanitise: its property cache and its rings.
bool leftUnsanitised(RDKit::RWMol& mol)
{
    mol.updatePropertyCache(false);
    RDKit::MolOps::fastFindRings(mol);
    return false;
}

// prepareMolecule of one connected molecule.
bool prepareConnected(RDKit::RWMol& mol, bool aromatize)
{
    const unsigned ops = RDKit::MolOps::SANITIZE_ALL;
    const unsigned kekuleOps = ops ^ RDKit::MolOps::SANITIZE_SETAROMATICITY;
    // Perceived aromaticity can put dummy atoms into aromatic systems that every later kekulisation (MOL
    // and InChI output, the drawing) would have to take: such a molecule keeps its Kekulé bonds.
    std::optional<RDKit::RWMol> kekule;
    if (aromatize && hasDummyAtom(mol))
        kekule.emplace(mol);
    bool sanitised = kekulisationBounded(mol);
    if (sanitised) {
        try {
            unsigned failed = 0;
            RDKit::MolOps::sanitizeMol(mol, failed, aromatize ? ops : kekuleOps);
            if (kekule && !kekulisationBounded(mol)) {
                mol = *kekule;
                RDKit::MolOps::sanitizeMol(mol, failed, kekuleOps);
            }
        } catch (...) {
            sanitised = false;
        }
    }
    if (!sanitised)
        return leftUnsanitised(mol);
    RDKit::MolOps::assignChiralTypesFromBondDirs(mol, -1, true);
    // The wedges have done their work; left in place they would break double-bond perception and SMILES
    // output. A wavy bond stays marked as unknown stereo, as the MOL reader leaves it.
    for (RDKit::Bond* bond : mol.bonds()) {
        const RDKit::Bond::BondDir dir = bond->getBondDir();
        if (dir == RDKit::Bond::UNKNOWN)
            bond->setProp("_UnknownStereo", 1);
        if (dir == RDKit::Bond::BEGINWEDGE || dir == RDKit::Bond::BEGINDASH || dir == RDKit::Bond::UNKNOWN)
            bond->setBondDir(RDKit::Bond::NONE);
    }
    if (mol.getNumConformers() > 0)
        RDKit::MolOps::detectBondStereochemistry(mol, -1);
    RDKit::MolOps::assignStereochemistry(mol, true, true, false);
    return true;
}

// mol rebuilt, in its own order of atoms and bonds, from the prepared copies of its connected molecules.
RDKit::RWMol reassembled(const RDKit::RWMol& mol, const std::vector<RDKit::RWMol>& pieces,
                         const std::vector<std::vector<int>>& atomsOf)
{
    std::vector<std::pair<std::size_t, unsigned>> at(mol.getNumAtoms());
    for (std::size_t p = 0; p < atomsOf.size(); ++p)
        for (std::size_t k = 0; k < atomsOf[p].size(); ++k)
            at[std::size_t(atomsOf[p][k])] = {p, unsigned(k)};
    RDKit::RWMol whole;
    whole.updateProps(mol);
    for (const auto& [p, k] : at)
        whole.addAtom(pieces[p].getAtomWithIdx(k)->copy(), false, true);
    std::vector<std::vector<int>> bondOf(pieces.size());
    for (std::size_t p = 0; p < pieces.size(); ++p)
        bondOf[p].resize(pieces[p].getNumBonds());
    for (const RDKit::Bond* bond : mol.bonds()) {
        const auto [p, begin] = at[bond->getBeginAtomIdx()];
        const unsigned end = at[bond->getEndAtomIdx()].second;
        const RDKit::Bond* prepared = pieces[p].getBondBetweenAtoms(begin, end);
        bondOf[p][prepared->getIdx()] = int(bond->getIdx());
        RDKit::Bond* copy = prepared->copy();
        copy->setBeginAtomIdx(bond->getBeginAtomIdx());
        copy->setEndAtomIdx(bond->getEndAtomIdx());
        std::vector<int>& stereoAtoms = copy->getStereoAtoms();
        for (int& atom : stereoAtoms)
            atom = atomsOf[p][std::size_t(atom)];
        whole.addBond(copy, true);
    }
    for (auto conf = mol.beginConformers(); conf != mol.endConformers(); ++conf)
        whole.addConformer(new RDKit::Conformer(**conf), false);
    // The pieces' rings, renumbered: finding them again over the whole molecule takes time that grows with
    // its size times the number of ring atoms.
    RDKit::RingInfo& rings = *whole.getRingInfo();
    rings.reset();
    rings.initialize();
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const RDKit::RingInfo& own = *pieces[p].getRingInfo();
        for (std::size_t r = 0; r < own.atomRings().size(); ++r) {
            std::vector<int> atoms = own.atomRings()[r], bonds = own.bondRings()[r];
            for (int& atom : atoms)
                atom = atomsOf[p][std::size_t(atom)];
            for (int& bond : bonds)
                bond = bondOf[p][std::size_t(bond)];
            rings.addRing(atoms, bonds);
        }
    }
    int done = 0;
    if (pieces.front().getPropIfPresent(RDKit::common_properties::_StereochemDone, done))
        whole.setProp(RDKit::common_properties::_StereochemDone, done, true);
    return whole;
}

} // namespace

bool prepareMolecule(RDKit::RWMol& mol, bool aromatize)
{
    // The toolkit's stereo perception of a molecule of many connected molecules takes time that grows with
    // their total size times the size of the largest (a chain of 1000 atoms beside 1000 drugs: 20 s), so each
    // is prepared on its own.
    std::vector<std::vector<int>> atomsOf;
    std::vector<RDKit::ROMOL_SPTR> found;
    if (mol.getStereoGroups().empty() && RDKit::getSubstanceGroups(mol).empty())
        found = RDKit::MolOps::getMolFrags(mol, false, nullptr, &atomsOf, true);
    if (found.size() <= 1)
        return prepareConnected(mol, aromatize);
    std::vector<RDKit::RWMol> pieces;
    pieces.reserve(found.size());
    for (const RDKit::ROMOL_SPTR& piece : found) {
        pieces.emplace_back(*piece);
        if (!prepareConnected(pieces.back(), aromatize))
            return leftUnsanitised(mol);
    }
    // The toolkit's move assignment drops the atoms and bonds it replaces without freeing them; its copy
    // assignment frees them.
    const RDKit::RWMol whole = reassembled(mol, pieces, atomsOf);
    mol = whole;
    return true;
}

std::string canonicalSmiles(const RDKit::ROMol& mol)
{
    const std::vector<RDKit::ROMOL_SPTR> pieces =
        RDKit::MolOps::getMolFrags(mol, false, nullptr, nullptr, false);
    if (pieces.size() <= 1)
        return RDKit::MolToSmiles(mol);
    std::vector<std::string> written;
    written.reserve(pieces.size());
    for (const RDKit::ROMOL_SPTR& piece : pieces)
        written.push_back(RDKit::MolToSmiles(*piece));
    std::sort(written.begin(), written.end());
    std::string joined;
    for (const std::string& smiles : written)
        joined += (joined.empty() ? "" : ".") + smiles;
    return joined;
}

namespace {

// The atoms of each connected molecule of mol.
std::vector<int> moleculeSizes(const RDKit::ROMol& mol)
{
    std::vector<int> fragment;
    std::vector<int> sizes(RDKit::MolOps::getMolFrags(mol, fragment), 0);
    for (int f : fragment)
        ++sizes[f];
    return sizes;
}

} // namespace

long moleculesWeight(const RDKit::ROMol& mol)
{
    long weight = 0;
    for (int size : moleculeSizes(mol))
        weight += moleculeWeight(size);
    return weight;
}

int largestMoleculeSize(const RDKit::ROMol& mol)
{
    const std::vector<int> sizes = moleculeSizes(mol);
    return sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
}
