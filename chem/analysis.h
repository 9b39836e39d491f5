#pragma once

#include "chem/abbreviations.h"
#include "document/document.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chem {

// Formula and masses of everything drawn.
struct MoleculeProperties {
    std::string formula;
    double mw = 0;
    double exactMass = 0;
};

// Properties plus the descriptors behind the Lipinski and Veber rules.
struct MoleculeProfile {
    std::string formula;
    double mw = 0;
    double exactMass = 0;
    double logP = 0;
    double tpsa = 0;
    std::int32_t hbd = 0;
    std::int32_t hba = 0;
    std::int32_t rotatableBonds = 0;
    std::int32_t heavyAtoms = 0;
    std::vector<std::pair<std::string, double>> composition; // element symbol, mass percent
    std::int32_t lipinskiViolations = 0;
    bool veber = false;
};

// Implicit hydrogens and valence state of one drawing atom.
struct AtomInfo {
    std::int32_t implicitHs = 0;
    bool valenceError = false;
};

// CIP label of a drawing atom (bond -1) or bond (atom -1).
struct StereoLabel {
    std::int32_t atom = -1;
    std::int32_t bond = -1;
    QString label;
};

// What a paint asks of a drawing, found on one molecule: per-atom hydrogens and valence, and the aromatic
// rings and stereo labels when asked for (empty otherwise).
struct DrawingAnalysis {
    std::vector<AtomInfo> atoms;
    std::vector<std::vector<int>> aromaticRings;
    std::vector<StereoLabel> stereoLabels;
};

// Formula, average and monoisotopic mass; empty without atoms or when the drawing does not sanitise.
std::optional<MoleculeProperties> properties(const Document& drawing);
// Properties, descriptors, elemental composition and rule checks; empty in the same cases.
std::optional<MoleculeProfile> profile(const Document& drawing);
// One entry per drawing atom: implicit hydrogens, or a valence error for that atom alone.
std::vector<AtomInfo> atomInfo(const Document& drawing);
// Aromatic rings made only of drawing atoms.
std::vector<std::vector<int>> aromaticRings(const Document& drawing);
// Smallest set of smallest rings made only of drawing atoms.
std::vector<std::vector<int>> rings(const Document& drawing);
// CIP labels of drawing atoms, then of drawing bonds.
std::vector<StereoLabel> stereoLabels(const Document& drawing);
// atomInfo, and aromaticRings and stereoLabels when asked for, of a drawing expanded beforehand.
DrawingAnalysis drawingAnalysis(const Expansion& expansion, bool withRings, bool withStereo);

} // namespace chem
