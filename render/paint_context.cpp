#include "render/paint_context.h"

#include "chem/elements.h"
#include "document/document.h"
#include "render/bond_painter.h"
#include "render/drawing_style.h"

#include <algorithm>
#include <utility>

namespace {

bool unknownElement(const Atom& atom)
{
    return !chem::knownAtomicNumber(atom.z);
}

// Whether each atom is drawn with a text label.
std::vector<bool> labelFlags(const Document& doc)
{
    std::vector<int> degree(doc.atoms.size());
    for (const Bond& bond : doc.bonds) {
        ++degree[bond.a];
        if (bond.b != bond.a)
            ++degree[bond.b];
    }
    std::vector<bool> shown(doc.atoms.size());
    for (size_t i = 0; i < doc.atoms.size(); ++i) {
        const Atom& atom = doc.atoms[i];
        if (atom.z == 0)
            shown[i] = !atom.label.isEmpty();
        else if (atom.z != 6)
            shown[i] = true;
        else
            shown[i] = degree[i] == 0 || !atom.label.isEmpty() || doc.carbonLabels == CarbonLabels::All ||
                       (doc.carbonLabels == CarbonLabels::Terminal && degree[i] == 1);
    }
    return shown;
}

// Copy of the atoms with those of unknown elements made pseudo atoms.
std::vector<Atom> knownAtoms(std::vector<Atom> atoms)
{
    for (Atom& atom : atoms) {
        if (unknownElement(atom))
            atom.z = 0;
    }
    return atoms;
}

// The chemistry the paint needs, found on the drawing's expansion. Atoms of unknown elements stand in as
// pseudo atoms, so that one of them leaves the rest of the picture as it is; the atoms a label adds are all
// of known elements, so that the expansion stands in the same way.
chem::DrawingAnalysis analysis(const chem::Expansion& expansion)
{
    const Document& doc = expansion.drawing;
    const bool rings = doc.aromaticCircles || !doc.aromaticCircleOverrides.empty();
    chem::DrawingAnalysis result;
    if (std::none_of(doc.atoms.begin(), doc.atoms.end(), unknownElement)) {
        result = chem::drawingAnalysis(expansion, rings, doc.showStereo);
    } else {
        Document known = doc;
        known.atoms = knownAtoms(doc.atoms);
        chem::Expansion standIn{known, expansion.expanded};
        standIn.expanded.atoms = knownAtoms(std::move(standIn.expanded.atoms));
        result = chem::drawingAnalysis(standIn, rings, doc.showStereo);
    }
    result.atoms.resize(doc.atoms.size());
    return result;
}

} // namespace

PaintContext preparePaint(const Document& doc, double lineWidth)
{
    QPointF centroid;
    for (const Atom& atom : doc.atoms)
        centroid += atom.pos;
    if (!doc.atoms.empty())
        centroid /= double(doc.atoms.size());
    chem::Expansion expansion = chem::expansionOf(doc);
    chem::DrawingAnalysis chemistry = analysis(expansion);
    PaintContext ctx{doc,
                     drawingStyle(doc.style),
                     lineWidth,
                     doc.bondsAt(),
                     labelFlags(doc),
                     std::move(expansion),
                     std::move(chemistry),
                     bondCrossingsWithin(doc),
                     centroid,
                     {}};
    ctx.labels = layoutLabels(ctx);
    return ctx;
}
