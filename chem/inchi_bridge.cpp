#include "chem/inchi_bridge.h"

#include "chem/elements.h"
#include "chem/inchi_text.h"

#include <GraphMol/GraphMol.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/PeriodicTable.h>

#include <inchi_api.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace chem {
namespace {

static_assert(inchi::maxNeighbours == MAXVAL && inchi::maxIsotopeShift == ISOTOPIC_SHIFT_MAX);

// Parity of the permutation that reorders `order` into `target` (same elements): true when odd.
bool oddPermutation(std::vector<int> order, const std::vector<int>& target)
{
    bool odd = false;
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == target[i])
            continue;
        std::iter_swap(order.begin() + i, std::find(order.begin() + i + 1, order.end(), target[i]));
        odd = !odd;
    }
    return odd;
}

// Neighbours of a tetrahedral centre in the order its chiral tag refers to; with three neighbours the
// centre itself comes last, standing for the implicit hydrogen or lone pair.
std::vector<int> tetrahedralNeighbours(const RDKit::ROMol& mol, const RDKit::Atom& atom)
{
    std::vector<int> order;
    for (const RDKit::Bond* bond : mol.atomBonds(&atom))
        order.push_back(static_cast<int>(bond->getOtherAtomIdx(atom.getIdx())));
    if (order.size() == 3)
        order.push_back(static_cast<int>(atom.getIdx()));
    return order;
}

// Library bond type of a kekulised toolkit bond; 0 for a bond the library cannot express.
S_CHAR inchiBondType(RDKit::Bond::BondType type)
{
    switch (type) {
    case RDKit::Bond::SINGLE:
    case RDKit::Bond::DATIVE:
        return INCHI_BOND_TYPE_SINGLE;
    case RDKit::Bond::DOUBLE:
        return INCHI_BOND_TYPE_DOUBLE;
    case RDKit::Bond::TRIPLE:
        return INCHI_BOND_TYPE_TRIPLE;
    case RDKit::Bond::AROMATIC:
        return INCHI_BOND_TYPE_ALTERN;
    default:
        return INCHI_BOND_TYPE_NONE;
    }
}

// Standard InChI of atoms and 0D stereo records in the library's form; "" when the library refuses them.
std::string standardInchi(std::vector<inchi_Atom>& atoms, std::vector<inchi_Stereo0D>& stereo)
{
    char options[] = "";
    inchi_Input request{};
    request.atom = atoms.data();
    request.stereo0D = stereo.empty() ? nullptr : stereo.data();
    request.szOptions = options;
    request.num_atoms = static_cast<AT_NUM>(atoms.size());
    request.num_stereo0D = static_cast<AT_NUM>(stereo.size());
    inchi_Output output{};
    const int status = GetStdINCHI(&request, &output);
    std::string inchi;
    if ((status == inchi_Ret_OKAY || status == inchi_Ret_WARNING) && output.szInChI)
        inchi = output.szInChI;
    FreeStdINCHI(&output);
    return inchi;
}

// Mass number the library measures isotopic shifts from, per atomic number; -1 for an element it does not
// know. Read from the library itself: the isotopic layer of one atom with a given mass number tells it.
const std::vector<int>& shiftBaseMasses()
{
    static const std::vector<int> masses = [] {
        std::vector<int> out(119, -1);
        out[1] = 1;
        const RDKit::PeriodicTable* table = RDKit::PeriodicTable::getTable();
        std::vector<inchi_Stereo0D> noStereo;
        for (int z = 2; z < static_cast<int>(out.size()); ++z) {
            const int mass = static_cast<int>(table->getAtomicWeight(z) + 0.5);
            std::vector<inchi_Atom> atom(1);
            std::strcpy(atom[0].elname, table->getElementSymbol(z).c_str());
            atom[0].isotopic_mass = static_cast<AT_NUM>(mass);
            const std::string inchi = standardInchi(atom, noStereo);
            const size_t layer = inchi.find("/i1");
            if (layer != std::string::npos)
                out[z] = mass - std::atoi(inchi.c_str() + layer + 3);
        }
        return out;
    }();
    return masses;
}

// Mass number of an isotopic mass given by the library, absolute or as a shift from its base mass; -1
// when it is none.
int massNumber(int isotopicMass, int atomicNumber)
{
    if (isotopicMass < ISOTOPIC_SHIFT_FLAG - ISOTOPIC_SHIFT_MAX)
        return isotopicMass;
    const int base = shiftBaseMasses()[atomicNumber];
    const int mass = base + isotopicMass - ISOTOPIC_SHIFT_FLAG;
    return base < 0 || mass < 1 ? -1 : mass;
}

// Library atom of a toolkit atom, without its bonds; false when it lies beyond the library's limits.
bool fillAtom(const RDKit::Atom& atom, inchi_Atom& out)
{
    const int charge = atom.getFormalCharge();
    if (atom.getAtomicNum() < 1 || atom.getAtomicNum() > 118 || std::abs(charge) > inchi::maxCharge ||
        atom.getDegree() > inchi::maxNeighbours)
        return false;
    // The library holds isotopes as shifts from its base mass.
    const int isotope = static_cast<int>(atom.getIsotope());
    if (isotope != 0) {
        const int base = shiftBaseMasses()[atom.getAtomicNum()];
        if (base < 0 || std::abs(isotope - base) > inchi::maxIsotopeShift)
            return false;
    }
    const std::string symbol = atom.getSymbol();
    if (symbol.size() >= ATOM_EL_LEN)
        return false;
    std::strcpy(out.elname, symbol.c_str());
    out.charge = static_cast<S_CHAR>(charge);
    out.isotopic_mass = static_cast<AT_NUM>(isotope);
    switch (atom.getNumRadicalElectrons()) {
    case 0:
        out.radical = INCHI_RADICAL_NONE;
        break;
    case 1:
        out.radical = INCHI_RADICAL_DOUBLET;
        break;
    default:
        out.radical = INCHI_RADICAL_TRIPLET;
        break;
    }
    const unsigned hydrogens = atom.getTotalNumHs();
    if (hydrogens + atom.getDegree() > inchi::maxHydrogensAndNeighbours)
        return false;
    out.num_iso_H[0] = static_cast<S_CHAR>(hydrogens);
    return true;
}

// 0D stereo records of the molecule's tetrahedral centres and stereo double bonds.
std::vector<inchi_Stereo0D> stereoRecords(const RDKit::ROMol& mol)
{
    std::vector<inchi_Stereo0D> records;
    for (const RDKit::Atom* atom : mol.atoms()) {
        const auto tag = atom->getChiralTag();
        if (tag != RDKit::Atom::CHI_TETRAHEDRAL_CW && tag != RDKit::Atom::CHI_TETRAHEDRAL_CCW)
            continue;
        std::vector<int> order = tetrahedralNeighbours(mol, *atom);
        if (order.size() != 4)
            continue;
        // Seen from the first neighbour, the others turning clockwise is the library's even parity.
        bool clockwise = tag == RDKit::Atom::CHI_TETRAHEDRAL_CW;
        if (order.back() == static_cast<int>(atom->getIdx())) {
            // The library wants the centre first; moving it there is an odd permutation.
            std::rotate(order.begin(), order.end() - 1, order.end());
            clockwise = !clockwise;
        }
        inchi_Stereo0D record{};
        std::copy(order.begin(), order.end(), record.neighbor);
        record.central_atom = static_cast<AT_NUM>(atom->getIdx());
        record.type = INCHI_StereoType_Tetrahedral;
        record.parity = clockwise ? INCHI_PARITY_EVEN : INCHI_PARITY_ODD;
        records.push_back(record);
    }
    for (const RDKit::Bond* bond : mol.bonds()) {
        const auto stereo = bond->getStereo();
        const bool cis = stereo == RDKit::Bond::STEREOZ || stereo == RDKit::Bond::STEREOCIS;
        const bool trans = stereo == RDKit::Bond::STEREOE || stereo == RDKit::Bond::STEREOTRANS;
        const auto& ends = bond->getStereoAtoms();
        if (bond->getBondType() != RDKit::Bond::DOUBLE || !(cis || trans) || ends.size() != 2)
            continue;
        int first = ends[0];
        int second = ends[1];
        if (!mol.getBondBetweenAtoms(first, bond->getBeginAtomIdx()))
            std::swap(first, second);
        if (!mol.getBondBetweenAtoms(first, bond->getBeginAtomIdx()) ||
            !mol.getBondBetweenAtoms(second, bond->getEndAtomIdx()))
            continue;
        inchi_Stereo0D record{};
        record.neighbor[0] = static_cast<AT_NUM>(first);
        record.neighbor[1] = static_cast<AT_NUM>(bond->getBeginAtomIdx());
        record.neighbor[2] = static_cast<AT_NUM>(bond->getEndAtomIdx());
        record.neighbor[3] = static_cast<AT_NUM>(second);
        record.central_atom = NO_ATOM;
        record.type = INCHI_StereoType_DoubleBond;
        record.parity = cis ? INCHI_PARITY_ODD : INCHI_PARITY_EVEN;
        records.push_back(record);
    }
    return records;
}

// Toolkit bond type of a library bond type; UNSPECIFIED for none.
RDKit::Bond::BondType toolkitBondType(S_CHAR type)
{
    switch (type) {
    case INCHI_BOND_TYPE_SINGLE:
        return RDKit::Bond::SINGLE;
    case INCHI_BOND_TYPE_DOUBLE:
        return RDKit::Bond::DOUBLE;
    case INCHI_BOND_TYPE_TRIPLE:
        return RDKit::Bond::TRIPLE;
    case INCHI_BOND_TYPE_ALTERN:
        return RDKit::Bond::AROMATIC;
    default:
        return RDKit::Bond::UNSPECIFIED;
    }
}

// Chiral tag from a tetrahedral 0D record; false when the record does not fit the atom's neighbours.
bool applyTetrahedral(RDKit::RWMol& mol, const inchi_Stereo0D& record)
{
    const int parity = record.parity & 7;
    if (parity != INCHI_PARITY_ODD && parity != INCHI_PARITY_EVEN)
        return true;
    RDKit::Atom* atom = mol.getAtomWithIdx(record.central_atom);
    const std::vector<int> order = tetrahedralNeighbours(mol, *atom);
    std::vector<int> listed(record.neighbor, record.neighbor + 4);
    if (order.size() != 4)
        return false;
    // The centre stands for its hydrogen; that hydrogen may be an atom of its own here (an isotope).
    if (order.back() != record.central_atom) {
        const auto centre = std::find(listed.begin(), listed.end(), record.central_atom);
        if (centre != listed.end()) {
            for (int n : order)
                if (std::find(listed.begin(), listed.end(), n) == listed.end())
                    *centre = n;
        }
    }
    if (!std::is_permutation(listed.begin(), listed.end(), order.begin()))
        return false;
    const bool clockwise = (parity == INCHI_PARITY_EVEN) != oddPermutation(listed, order);
    atom->setChiralTag(clockwise ? RDKit::Atom::CHI_TETRAHEDRAL_CW : RDKit::Atom::CHI_TETRAHEDRAL_CCW);
    return true;
}

// Cis or trans stereo from a double-bond 0D record; false when the record does not fit the molecule.
bool applyDoubleBond(RDKit::RWMol& mol, const inchi_Stereo0D& record)
{
    const int parity = record.parity & 7;
    if (parity != INCHI_PARITY_ODD && parity != INCHI_PARITY_EVEN)
        return true;
    RDKit::Bond* bond = mol.getBondBetweenAtoms(record.neighbor[1], record.neighbor[2]);
    if (!bond)
        return true; // a cumulene: not expressible as bond stereo
    if (bond->getBondType() != RDKit::Bond::DOUBLE ||
        !mol.getBondBetweenAtoms(record.neighbor[0], record.neighbor[1]) ||
        !mol.getBondBetweenAtoms(record.neighbor[2], record.neighbor[3]))
        return false;
    int first = record.neighbor[0];
    int second = record.neighbor[3];
    if (static_cast<int>(bond->getBeginAtomIdx()) != record.neighbor[1])
        std::swap(first, second);
    bond->setStereoAtoms(first, second);
    bond->setStereo(parity == INCHI_PARITY_ODD ? RDKit::Bond::STEREOCIS : RDKit::Bond::STEREOTRANS);
    return true;
}

// Toolkit molecule of a structure given by the library, before sanitisation; null when it is malformed.
std::unique_ptr<RDKit::RWMol> buildMolecule(const inchi_OutputStruct& structure)
{
    const int n = structure.num_atoms;
    auto mol = std::make_unique<RDKit::RWMol>();
    for (int i = 0; i < n; ++i) {
        const inchi_Atom& in = structure.atom[i];
        const int z = atomicNumber(std::string(in.elname, strnlen(in.elname, ATOM_EL_LEN)));
        if (z == 0)
            return nullptr;
        auto atom = std::make_unique<RDKit::Atom>(z);
        atom->setFormalCharge(in.charge);
        if (in.isotopic_mass > 0) {
            const int mass = massNumber(in.isotopic_mass, z);
            if (mass < 0)
                return nullptr;
            atom->setIsotope(static_cast<unsigned>(mass));
        }
        atom->setNumRadicalElectrons(in.radical == INCHI_RADICAL_DOUBLET ? 1
                                     : in.radical == INCHI_RADICAL_NONE  ? 0
                                                                         : 2);
        atom->setNumExplicitHs(std::max<int>(0, in.num_iso_H[0]));
        atom->setNoImplicit(true);
        mol->addAtom(atom.release(), true, true);
    }
    for (int i = 0; i < n; ++i) {
        const inchi_Atom& in = structure.atom[i];
        for (int k = 0; k < in.num_bonds && k < MAXVAL; ++k) {
            const int j = in.neighbor[k];
            const RDKit::Bond::BondType type = toolkitBondType(in.bond_type[k]);
            if (j < 0 || j >= n || j == i || type == RDKit::Bond::UNSPECIFIED)
                return nullptr;
            if (mol->getBondBetweenAtoms(i, j))
                continue;
            mol->addBond(static_cast<unsigned>(i), static_cast<unsigned>(j), type);
            if (type == RDKit::Bond::AROMATIC) {
                mol->getBondBetweenAtoms(i, j)->setIsAromatic(true);
                mol->getAtomWithIdx(i)->setIsAromatic(true);
                mol->getAtomWithIdx(j)->setIsAromatic(true);
            }
        }
    }
    // Isotopic implicit hydrogens (1H, 2H, 3H) become atoms of their own.
    for (int i = 0; i < n; ++i) {
        for (int mass = 1; mass <= NUM_H_ISOTOPES; ++mass) {
            for (int k = 0; k < structure.atom[i].num_iso_H[mass]; ++k) {
                auto hydrogen = std::make_unique<RDKit::Atom>(1);
                hydrogen->setIsotope(mass);
                hydrogen->setNoImplicit(true);
                const unsigned h = mol->addAtom(hydrogen.release(), true, true);
                mol->addBond(static_cast<unsigned>(i), h, RDKit::Bond::SINGLE);
            }
        }
    }
    for (int s = 0; s < structure.num_stereo0D; ++s) {
        const inchi_Stereo0D& record = structure.stereo0D[s];
        const bool inRange =
            std::all_of(record.neighbor, record.neighbor + 4, [n](AT_NUM a) { return a >= 0 && a < n; });
        if (!inRange)
            return nullptr;
        if (record.type == INCHI_StereoType_Tetrahedral) {
            if (record.central_atom < 0 || record.central_atom >= n || !applyTetrahedral(*mol, record))
                return nullptr;
        } else if (record.type == INCHI_StereoType_DoubleBond) {
            if (!applyDoubleBond(*mol, record))
                return nullptr;
        }
    }
    return mol;
}

} // namespace

std::string molToInchi(const RDKit::ROMol& input)
{
    const unsigned n = input.getNumAtoms();
    if (n == 0 || n > static_cast<unsigned>(inchi::maxAtoms))
        return {};
    std::vector<inchi_Atom> atoms(n);
    std::vector<inchi_Stereo0D> stereo;
    try {
        RDKit::RWMol mol(input);
        RDKit::MolOps::assignStereochemistry(mol, true);
        RDKit::MolOps::Kekulize(mol, false);
        for (const RDKit::Atom* atom : mol.atoms()) {
            if (!fillAtom(*atom, atoms[atom->getIdx()]))
                return {};
        }
        for (const RDKit::Bond* bond : mol.bonds()) {
            if (bond->getBondType() == RDKit::Bond::ZERO)
                continue;
            const S_CHAR type = inchiBondType(bond->getBondType());
            if (type == INCHI_BOND_TYPE_NONE)
                return {};
            inchi_Atom& from = atoms[bond->getBeginAtomIdx()];
            from.neighbor[from.num_bonds] = static_cast<AT_NUM>(bond->getEndAtomIdx());
            from.bond_type[from.num_bonds] = type;
            ++from.num_bonds;
        }
        stereo = stereoRecords(mol);
    } catch (...) {
        return {};
    }
    return standardInchi(atoms, stereo);
}

std::unique_ptr<RDKit::RWMol> inchiToMol(const std::string& inchi)
{
    if (!wellFormedInchi(inchi))
        return nullptr;
    std::vector<char> text(inchi.begin(), inchi.end());
    text.push_back('\0');
    char options[] = "";
    inchi_InputINCHI request{text.data(), options};
    inchi_OutputStruct output{};
    const int status = GetStructFromINCHI(&request, &output);
    std::unique_ptr<RDKit::RWMol> mol;
    if ((status == inchi_Ret_OKAY || status == inchi_Ret_WARNING) && output.num_atoms > 0 && output.atom) {
        try {
            mol = buildMolecule(output);
            if (mol) {
                RDKit::MolOps::sanitizeMol(*mol);
                RDKit::MolOps::setDoubleBondNeighborDirections(*mol);
                RDKit::MolOps::assignStereochemistry(*mol, true, true);
                RDKit::MolOps::removeHs(*mol);
            }
        } catch (...) {
            mol.reset();
        }
    }
    FreeStructFromINCHI(&output);
    return mol;
}

std::string inchiToInchiKey(const std::string& inchi)
{
    // The library hashes any text behind the prefix; a key of a malformed InChI would name nothing.
    if (!wellFormedInchi(inchi))
        return {};
    char key[32] = {};
    char extra1[72] = {};
    char extra2[72] = {};
    if (GetINCHIKeyFromINCHI(inchi.c_str(), 0, 0, key, extra1, extra2) != INCHIKEY_OK)
        return {};
    return key;
}

} // namespace chem
