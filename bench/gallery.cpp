// Paints a gallery of drawings into PNG files, one per theme, for looking at the painter's output.
#include "chem/formats.h"
#include "document/document.h"
#include "render/bounds.h"
#include "render/drawing_style.h"
#include "render/export.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <cstdio>

namespace {

// Turns degrees into radians in step.
constexpr double pi = 3.14159265358979323846;

// Appends a bond between atom indices a and b and returns the bond's index in doc.bonds. Callers
// pass indices of atoms they have already added.
int addBond(Document& doc, int a, int b, int order = 1, BondStereo stereo = BondStereo::None,
            BondPosition position = BondPosition::Auto)
{
    Bond bond;
    bond.a = a;
    bond.b = b;
    bond.order = order;
    bond.stereo = stereo;
    bond.position = position;
    doc.bonds.push_back(bond);
    return int(doc.bonds.size()) - 1;
}

// Appends a free text at pos; its scale defaults to 0.8, and captions use 0.7.
void addText(Document& doc, QPointF pos, const QString& text, double scale = 0.8)
{
    Text record;
    record.pos = pos;
    record.text = text;
    record.scale = scale;
    doc.texts.push_back(record);
}

// A point at angle degrees (clockwise on the page) one bond length from p.
QPointF step(QPointF p, double degrees)
{
    // Angles are measured with y growing down the page, so -30 degrees gives cos 0.866 and sin
    // -0.5, a step up and to the right.
    return p + internalBondLength * QPointF(std::cos(degrees * pi / 180), std::sin(degrees * pi / 180));
}

// Zig-zag chain of n carbons starting at p; returns the index of its first atom.
int chain(Document& doc, QPointF p, int n)
{
    // This is the index that the first addAtom below receives; the chain's atoms follow it in
    // order.
    const int first = int(doc.atoms.size());
    for (int i = 0; i < n; ++i) {
        doc.addAtom(p, 6);
        if (i > 0)
            addBond(doc, first + i - 1, first + i);
        // Alternating -30 and +30 makes the zig-zag: atom 1 sits up and to the right of atom 0,
        // and atom 2 sits down and to the right of atom 1. The step taken after the last atom is
        // not used.
        p = step(p, i % 2 == 0 ? -30 : 30);
    }
    return first;
}

// Places piece with its top-left bounds corner at `at` and writes the caption below it.
void place(Document& page, const Document& piece, QPointF at, const QString& caption)
{
    // Subtracting the bounds' top-left corner puts that corner exactly on at. For example, bounds
    // starting at (-12.5, -7.2) placed at (85, 0) give an offset of (97.5, 7.2). The caption goes
    // 10 units below the bottom of the bounds.
    const QRectF bounds = documentBounds(piece);
    page.append(piece, at - bounds.topLeft());
    if (!caption.isEmpty())
        addText(page, at + QPointF(0, bounds.height() + 10), caption, 0.7);
}

// A SMILES that fails to parse yields an empty Document, so its cell shows only the caption.
Document smiles(const char* text)
{
    return chem::fromSmiles(text).value_or(Document());
}

// Every stereo kind and order of a bond, double bonds on each side, and bonds that cross.
Document bondsPage()
{
    // Each kind becomes the middle bond of its own four-atom piece.
    Document page;
    struct Kind {
        const char* caption;
        int order;
        BondStereo stereo;
        BondPosition position;
    };
    const Kind kinds[] = {
        {"single", 1, BondStereo::None, BondPosition::Auto},
        {"double, right", 2, BondStereo::None, BondPosition::Right},
        {"double, left", 2, BondStereo::None, BondPosition::Left},
        {"double, centred", 2, BondStereo::None, BondPosition::Centre},
        {"triple", 3, BondStereo::None, BondPosition::Auto},
        {"wedge", 1, BondStereo::Wedge, BondPosition::Auto},
        {"hash", 1, BondStereo::Hash, BondPosition::Auto},
        {"bold", 1, BondStereo::Bold, BondPosition::Auto},
        {"bold double", 2, BondStereo::Bold, BondPosition::Right},
        {"dashed", 1, BondStereo::Dashed, BondPosition::Auto},
        {"dashed double", 2, BondStereo::Dashed, BondPosition::Right},
        {"wavy", 1, BondStereo::Wavy, BondPosition::Auto},
        {"interaction", 1, BondStereo::Interaction, BondPosition::Auto},
        {"partial", 1, BondStereo::Partial, BondPosition::Auto},
    };
    // i walks a grid of 5 columns in cells 85 wide and 60 tall; for example, i = 7 lands at column
    // 2, row 1, which is (170, 60).
    int i = 0;
    for (const Kind& kind : kinds) {
        Document piece;
        // Atoms 2 and 3 are outer carbons that give the bond a-b a neighbouring bond at each end.
        const int a = piece.addAtom(QPointF(0, 0), 6);
        const int b = piece.addAtom(QPointF(0, 0) + QPointF(21.6, -7.2), 6);
        piece.addAtom(QPointF(-12.5, -7.2), 6);
        piece.addAtom(QPointF(34, 0), 6);
        // The literal indices 2 and 3 depend on the four addAtom calls above being the piece's
        // only atoms, in that order.
        addBond(piece, 2, a);
        addBond(piece, a, b, kind.order, kind.stereo, kind.position);
        addBond(piece, b, 3);
        place(page, piece, QPointF(85 * (i % 5), 60 * (i / 5)), kind.caption);
        ++i;
    }
    // Crossing bonds: the lower-index bond gets the gap.
    Document crossing;
    // c0-c1 runs horizontally at y 0 and c2-c3 runs vertically at x 18 from -14 to 14, so the two
    // bonds cross at (18, 0).
    const int c0 = crossing.addAtom(QPointF(0, 0), 6);
    const int c1 = crossing.addAtom(QPointF(36, 0), 6);
    const int c2 = crossing.addAtom(QPointF(18, -14), 6);
    const int c3 = crossing.addAtom(QPointF(18, 14), 6);
    addBond(crossing, c0, c1, 2, BondStereo::None, BondPosition::Right);
    addBond(crossing, c2, c3);
    // The 14 kinds fill slots 0 to 13, ending at column 3 of row 2, so this piece takes the next
    // cell, column 4 of row 2.
    place(page, crossing, QPointF(85 * 4, 60 * 2), "crossing");
    // Heteroatoms at bond ends: bonds stop at the labels.
    place(page, smiles("O=C(N)C#N"), QPointF(0, 190), "labels at bond ends");
    place(page, smiles("C1CC=CC=C1"), QPointF(85, 190), "cyclohexadiene");
    place(page, smiles("C[C@H](N)C(=O)O"), QPointF(170, 190), "L-alanine");
    place(page, smiles("C/C=C/C(=O)OC"), QPointF(255, 190), "methyl crotonate");
    return page;
}

// Custom labels on both sides, implicit hydrogens, charges and a valence error.
Document labelsPage()
{
    Document page;
    const char* labels[] = {"OMe", "CO2Me", "NO2", "CF3", "OTs", "Boc", "CO2H", "CN"};
    int i = 0;
    for (const char* label : labels) {
        Document piece;
        const int first = chain(piece, QPointF(0, 0), 3);
        // Both ends of the three-carbon chain get z 0 and the same label, so one label stands at
        // the chain's left end and one at its right end.
        piece.atoms[first].z = 0;
        piece.atoms[first].label = label;
        piece.atoms[first + 2].z = 0;
        piece.atoms[first + 2].label = label;
        // The grid has 4 columns of cells 95 wide and 45 tall, so the eight labels fill two rows.
        place(page, piece, QPointF(95 * (i % 4), 45 * (i / 4)), QString("%1 left and right").arg(label));
        ++i;
    }
    struct Sample {
        const char* smiles;
        const char* caption;
    };
    const Sample samples[] = {
        {"NCCO", "NH2 and OH"},       {"CC(C)(C)[NH3+]", "ammonium"},
        {"CC(=O)[O-]", "acetate"},    {"C[N+](C)(C)C", "tetramethylammonium"},
        {"c1cc[nH]c1", "pyrrole NH"}, {"C[S+2]([O-])([O-])C", "charge 2+"},
    };
    // i starts again so the samples form their own grid from y 110, in rows 60 tall.
    i = 0;
    for (const Sample& sample : samples) {
        place(page, smiles(sample.smiles), QPointF(95 * (i % 4), 110 + 60 * (i / 4)), sample.caption);
        ++i;
    }
    // Flanked hydrogens above and below, a carbanion and a five-bonded carbon.
    Document flanked;
    // Both carbons sit below the nitrogen, one to the left and one to the right, which leaves the
    // space above N free.
    const int n = flanked.addAtom(QPointF(0, 0), 7);
    addBond(flanked, n, flanked.addAtom(QPointF(-12.47, 7.2), 6));
    addBond(flanked, n, flanked.addAtom(QPointF(12.47, 7.2), 6));
    place(page, flanked, QPointF(190, 170), "H above");
    // Negating every y mirrors the piece so that the carbons sit above N. The same document is
    // then placed a second time, to the right.
    for (Atom& atom : flanked.atoms)
        atom.pos.setY(-atom.pos.y());
    place(page, flanked, QPointF(250, 170), "H below");
    Document faulty;
    const int c = faulty.addAtom(QPointF(0, 0), 6);
    for (int k = 0; k < 5; ++k)
        addBond(faulty, c, faulty.addAtom(step(QPointF(0, 0), 90 + 72 * k), 6));
    // Index 1 is the first neighbour, because the centre carbon c took index 0.
    faulty.atoms[1].charge = -1;
    place(page, faulty, QPointF(310, 165), "valence error");
    return page;
}

// Radicals, lone pairs, partial charges, brackets and numbers.
Document electronsPage()
{
    Document page;
    Document water = smiles("O");
    // Indices in these SMILES-built pieces assume the atoms are numbered in SMILES order: in
    // CC(C)=O, index 1 is the central carbon and index 3 is the oxygen.
    water.atoms[0].lonePairs = 2;
    place(page, water, QPointF(0, 0), "lone pairs");
    Document methyl = smiles("C[CH2]");
    methyl.atoms[1].radicals = 1;
    place(page, methyl, QPointF(60, 0), "radical");
    Document carbonyl = smiles("CC(C)=O");
    carbonyl.atoms[1].partial = 1;
    carbonyl.atoms[3].partial = -1;
    carbonyl.atoms[3].lonePairs = 2;
    place(page, carbonyl, QPointF(120, 0), "partial charges");
    Document oxide = smiles("C[O-]");
    oxide.atoms[1].lonePairs = 3;
    place(page, oxide, QPointF(200, 0), "alkoxide");

    Document polymer;
    const int first = chain(polymer, QPointF(0, 0), 4);
    // The bracket encloses the two middle carbons of the four-carbon chain. Its true flag here,
    // and false in the salt below, match the captions "square" and "round".
    polymer.brackets.push_back(Bracket{{first + 1, first + 2}, true, "n"});
    place(page, polymer, QPointF(0, 60), "square bracket");
    Document salt = smiles("CC(=O)[O-].[Na+]");
    // Indices 0 to 3 are the acetate atoms, so Na+ (index 4) stays outside the bracket.
    salt.brackets.push_back(Bracket{{0, 1, 2, 3}, false, "2"});
    place(page, salt, QPointF(100, 60), "round bracket");
    return page;
}

// Atom numbers with map numbers on a few atoms.
Document numbersPage()
{
    Document page = smiles("CC(=O)Nc1ccc(O)cc1");
    page.showAtomNumbers = true;
    // In SMILES order, the map numbers go to the methyl carbon (0), the nitrogen (3) and the
    // phenol oxygen (8).
    page.atoms[0].map = 1;
    page.atoms[3].map = 2;
    page.atoms[8].map = 3;
    // The caption is placed 14 units below the bottom-left corner of the molecule's bounds.
    addText(page, documentBounds(page).bottomLeft() + QPointF(0, 14), "atom and map numbers", 0.7);
    return page;
}

// Every arrow kind straight and bent, shapes and free texts with subscripts.
Document arrowsPage()
{
    Document page;
    const ArrowKind kinds[] = {ArrowKind::Reaction, ArrowKind::Equilibrium, ArrowKind::Resonance,
                               ArrowKind::Retro,    ArrowKind::Fishhook,    ArrowKind::Line};
    const char* names[] = {"reaction", "equilibrium", "resonance", "retro", "fishhook", "line"};
    // Row i lies at y = 20i. The straight arrow spans x 0 to 50 with its name at x 60, the bent
    // copy is moved 130 to the right, and the dashed copy is moved a further 70.
    for (int i = 0; i < 6; ++i) {
        Arrow arrow;
        arrow.kind = kinds[i];
        arrow.start = QPointF(0, 20 * i);
        arrow.end = QPointF(50, 20 * i);
        page.arrows.push_back(arrow);
        addText(page, QPointF(60, 20 * i + 3), names[i], 0.7);
        arrow.start += QPointF(130, 0);
        arrow.end += QPointF(130, 0);
        arrow.bend = 8;
        page.arrows.push_back(arrow);
        arrow.start += QPointF(70, 0);
        arrow.end += QPointF(70, 0);
        // The bend is cleared so that the dashed arrow is straight; the next pass of the loop
        // starts from a fresh Arrow.
        arrow.bend = 0;
        arrow.dashed = true;
        page.arrows.push_back(arrow);
    }
    // These headers sit above row 0, at the x where the bent and dashed columns start.
    addText(page, QPointF(130, -14), "bent", 0.7);
    addText(page, QPointF(200, -14), "dashed", 0.7);
    Arrow fishhook;
    fishhook.kind = ArrowKind::Fishhook;
    fishhook.start = QPointF(290, 0);
    fishhook.end = QPointF(320, 0);
    // A lone fishhook whose bend has the opposite sign to the bent column's.
    fishhook.bend = -10;
    page.arrows.push_back(fishhook);
    const ArrowKind shapes[] = {ArrowKind::Box, ArrowKind::RoundedBox, ArrowKind::Ellipse};
    for (int i = 0; i < 3; ++i) {
        Arrow shape;
        shape.kind = shapes[i];
        shape.start = QPointF(60 * i, 130);
        shape.end = QPointF(60 * i + 45, 160);
        // A default QColor() is invalid, so only the rounded box is given an explicit colour.
        shape.color = i == 1 ? QColor(30, 90, 200) : QColor();
        page.arrows.push_back(shape);
    }
    addText(page, QPointF(0, 185), "CH3CO2H, H2SO4 (cat.), Fe3+, (CH3)2CO, 2H2O", 1);
    // This text holds a newline and a tab as well as a degree sign.
    addText(page, QPointF(0, 205), "1. NaH, THF\n2. MeI, 0 \u00b0C\tthen rt", 0.9);

    // A small scheme: reactant, arrow with conditions, product.
    Document scheme;
    // The reaction is built in its own document so that place moves it as one piece. The empty
    // caption means no caption text is added.
    scheme.append(smiles("CC(=O)O"), QPointF(0, 0));
    Arrow arrow;
    arrow.start = QPointF(45, 0);
    arrow.end = QPointF(100, 0);
    scheme.arrows.push_back(arrow);
    // The conditions sit just above the arrow, which runs from x 45 to 100.
    addText(scheme, QPointF(52, -5), "MeOH, H+", 0.7);
    scheme.append(smiles("CC(=O)OC"), QPointF(120, 0));
    place(page, scheme, QPointF(0, 240), "");
    return page;
}

// Aromatic circles with an override, and stereo labels.
Document aromaticPage()
{
    Document page;
    Document naphthalene = smiles("c1ccc2ccccc2c1");
    naphthalene.aromaticCircles = true;
    place(page, naphthalene, QPointF(0, 0), "aromatic circles");
    Document indole = smiles("c1ccc2[nH]ccc2c1");
    place(page, indole, QPointF(90, 0), "Kekul\u00e9 indole");
    // The flag is set on the page document itself, after both rings have been placed.
    page.aromaticCircles = true;

    Document overridden = smiles("c1ccc(-c2ccccc2)cc1");
    place(page, overridden, QPointF(170, 0), "one ring overridden");
    // Override the first phenyl of the biphenyl, now at its place in the page.
    const int offset = int(page.atoms.size()) - int(overridden.atoms.size());
    std::vector<int> ring;
    // In c1ccc(-c2ccccc2)cc1, atoms 0 to 3 and 10 to 11 form the first ring, and atoms 4 to 9 form
    // the other. The page indices are sorted before they are stored.
    for (int atom : {0, 1, 2, 3, 10, 11})
        ring.push_back(offset + atom);
    std::sort(ring.begin(), ring.end());
    page.aromaticCircleOverrides.push_back(ring);

    // The stereo flag is switched on only once the rings are placed; the stereo figures follow.
    page.showStereo = true;
    place(page, smiles("CC(C)C[C@H](N)C(=O)O"), QPointF(0, 80), "stereo labels: L-leucine");
    place(page, smiles("C/C=C/C=C\\C"), QPointF(110, 80), "(E) and (Z)");
    place(page, smiles("O[C@@H]1CC[C@H](F)CC1"), QPointF(200, 80), "");
    return page;
}

struct Sample {
    const char* smiles;
    const char* caption;
};

// Molecules four to a row, each with its caption, in cells of the given size.
template <size_t N> Document samplesPage(const Sample (&samples)[N], QSizeF cell)
{
    Document page;
    int i = 0;
    for (const Sample& sample : samples) {
        place(page, smiles(sample.smiles), QPointF(cell.width() * (i % 4), cell.height() * (i / 4)),
              sample.caption);
        ++i;
    }
    return page;
}

// Charged atoms, heavy atoms between bonds, numbers, stereo labels and partial charges: the figures that once
// showed another species than drawn.
Document speciesPage()
{
    const Sample samples[] = {
        {"CC[NH3+]", "ethylammonium"},
        {"[NH4+]", "ammonium"},
        {"c1ccc(cc1)[N+](=O)[O-]", "nitrobenzene"},
        {"C[N+](C)(C)C", "tetramethylammonium"},
        {"C[n+]1ccccc1", "N-methylpyridinium"},
        {"[O-][n+]1ccccc1", "pyridine N-oxide"},
        {"C[P+](C)(C)c1ccccc1", "PhPMe3+"},
        {"[NH3+]CC(=O)[O-]", "glycine zwitterion"},
        {"[O-]S(=O)(=O)[O-]", "sulfate"},
        {"C[S+2]([O-])([O-])C", "S 2+"},
        {"C[Mg]C", "flanked Mg"},
        {"N[Pt](N)(Cl)Cl", "cisplatin"},
        {"Cl[Pd](Cl)(P(c1ccccc1)(c1ccccc1)c1ccccc1)P(c1ccccc1)(c1ccccc1)c1ccccc1", "(PPh3)2PdCl2"},
        {"ClCCBr", "Cl and Br"},
        {"[CH2-][P+](c1ccccc1)(c1ccccc1)c1ccccc1", "ylide"},
        {"CC(=O)[O-].[Na+]", "sodium acetate"},
    };
    // The 16 samples fill four rows of cells 110 by 100.
    return samplesPage(samples, QSizeF(110, 100));
}

// Atom and map numbers, stereo labels, electrons, a bracket and an unknown element, all shown at once.
Document annotatedPage()
{
    Document page;
    page.showAtomNumbers = true;
    page.showStereo = true;
    Document paracetamol = smiles("CC(=O)Nc1ccc(O)cc1");
    paracetamol.atoms[3].map = 1;
    place(page, paracetamol, QPointF(0, 0), "paracetamol");
    Document alanine = smiles("C[C@H](N)C(=O)O");
    alanine.atoms[2].map = 2;
    alanine.atoms[0].radicals = 1;
    place(page, alanine, QPointF(130, 0), "L-alanine, radical");
    Document acetone = smiles("CC(C)=O");
    acetone.atoms[1].partial = 1;
    acetone.atoms[3].partial = -1;
    place(page, acetone, QPointF(240, 0), "partial charges");
    Document unknown = smiles("CCO");
    // 999 is beyond the periodic table.
    unknown.atoms[2].z = 999;
    place(page, unknown, QPointF(0, 110), "z 999");
    Document salt = smiles("CC(=O)[O-]");
    // The bracket encloses all four acetate atoms and carries "n".
    salt.brackets.push_back(Bracket{{0, 1, 2, 3}, false, "n"});
    place(page, salt, QPointF(100, 110), "bracket and O-");
    place(page, smiles("C/C=C/C(=O)[O-]"), QPointF(200, 110), "(E)-crotonate");
    return page;
}

// Figures where bonds run between labels, wedges and hashes reach labelled atoms, and small species stand
// alone.
Document figuresPage()
{
    const Sample samples[] = {
        {"OP(=O)(O)OP(=O)(O)O", "pyrophosphate"},
        {"C[N+](C)(C)[O-]", "trimethylamine N-oxide"},
        {"O[As](=O)(O)c1ccccc1", "phenylarsonic acid"},
        {"N[Pt](N)(Cl)Cl", "cisplatin"},
        {"C1CC2CC1N=N2", "diazabicycloheptene"},
        {"O=C1CC[C@@]2(O)[C@H]3Cc4ccc(O)c5O[C@@H]1[C@]2(CCN3CC1CC1)c45", "naltrexone"},
        {"O", "water"},
        {"Cl", "hydrogen chloride"},
        {"[CH2-]CCC", "carbanion"},
        {"S", "hydrogen sulfide"},
        {"N", "ammonia"},
    };
    // The 11 samples fill rows of 4, 4 and 3, so row 3 at y 360 is free for the butene.
    Document page = samplesPage(samples, QSizeF(170, 120));
    // A butene below the samples, its double bond of either configuration.
    Document butene = smiles("C/C=C/C");
    // This assumes bonds follow the SMILES order (C-C, C=C, C-C), so that index 1 is the double
    // bond.
    butene.bonds[1].stereo = BondStereo::Wavy;
    place(page, butene, QPointF(0, 120 * 3), "either double bond");
    return page;
}

// Renders at 300 dpi on white with a margin of 12. A failure to render or to save is reported on
// stderr, and the run goes on.
void render(const Document& doc, const QString& path)
{
    ExportOptions options;
    options.dpi = 300;
    options.background = Qt::white;
    options.margin = 12;
    const Result<QImage> image = renderImage(doc, options);
    if (!image || !image->save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Renders doc in the style to prefix-<style name, spaces as dashes>.png in out.
void renderInStyle(Document doc, const DrawingStyle& style, const QDir& out, const QString& prefix)
{
    // doc is taken by value, so setting its style leaves the caller's document unchanged.
    doc.style = style.name;
    QString name = style.name;
    // replace edits the copy in name, not the style; a style "a b" gives prefix-a-b.png.
    render(doc, out.filePath(prefix + "-" + name.replace(' ', '-') + ".png"));
}

} // namespace

int main(int argc, char** argv)
{
    // Chooses the offscreen platform unless one is already set, so the program runs without a
    // display. The application object is created before any rendering.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery"));
    // mkpath also creates missing parent folders, and succeeds if the folder already exists.
    QDir().mkpath(out.path());

    render(bondsPage(), out.filePath("bonds.png"));
    // Given a file of SMILES (one per line, then a name), each molecule in every style as well.
    const QString molecules = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QFile list(molecules);
    // line counts every line read, including lines that fail to parse, so file numbers match line
    // numbers. A blank line renders an empty document.
    int line = 0;
    if (!molecules.isEmpty() && list.open(QIODevice::ReadOnly)) {
        while (!list.atEnd()) {
            // After trimming, the text before the first space is the SMILES; value(0) gives an
            // empty array if there is nothing.
            const Document doc = smiles(list.readLine().trimmed().split(' ').value(0).constData());
            ++line;
            for (const DrawingStyle& style : drawingStyles())
                renderInStyle(doc, style, out, QString("molecule-%1").arg(line));
        }
    }
    render(labelsPage(), out.filePath("labels.png"));
    render(electronsPage(), out.filePath("electrons.png"));
    render(numbersPage(), out.filePath("numbers.png"));
    render(arrowsPage(), out.filePath("arrows.png"));
    render(aromaticPage(), out.filePath("aromatic.png"));
    for (const DrawingStyle& style : drawingStyles()) {
        renderInStyle(speciesPage(), style, out, "species");
        renderInStyle(figuresPage(), style, out, "figures");
        renderInStyle(annotatedPage(), style, out, "annotated");
        // The style's name below the molecule, laid out in the style.
        Document doc = smiles("CC(C)Cc1ccc(cc1)[C@H](C)C(=O)O");
        // The style is set before the bounds are taken, so the caption falls below the molecule as
        // laid out in that style.
        doc.style = style.name;
        doc.showStereo = true;
        addText(doc, documentBounds(doc).bottomLeft() + QPointF(0, 14), style.name + ": (S)-ibuprofen", 0.8);
        renderInStyle(doc, style, out, "style");
    }
    return 0;
}
