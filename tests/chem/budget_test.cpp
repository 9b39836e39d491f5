#include "chem/components.h"
#include "chem/files.h"
#include "chem/formats.h"
#include "document/budget.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {

TEST(CallBudget, WeighsMoleculesByTheCubeOfTheirSize)
{
    EXPECT_EQ(moleculeWeight(0), 0);
    EXPECT_EQ(moleculeWeight(1), 1);
    EXPECT_EQ(moleculeWeight(30), 32);
    EXPECT_EQ(moleculeWeight(100), 200);
    EXPECT_EQ(moleculeWeight(1000), 101000);
    EXPECT_GT(moleculeWeight(2000000000), maxCallAtoms);
}

TEST(CallBudget, IsSpentByTheFirstTakeItCannotGive)
{
    AtomBudget budget;
    EXPECT_TRUE(budget.take(maxCallAtoms - 10));
    EXPECT_TRUE(budget.take(10));
    EXPECT_FALSE(budget.spent());
    EXPECT_FALSE(budget.take(1));
    EXPECT_TRUE(budget.spent());
    EXPECT_FALSE(budget.take(0)) << "a spent budget gives nothing more";
    EXPECT_EQ(budget.failure().reason, "past the budget of one call: more than 500000 weighted atoms");
}

// A V3000 block that declares that many carbons and holds a line for each: the lines pass the table checks,
// and the budget refuses the atoms before the toolkit reads them.
std::string declaringCarbons(long atoms)
{
    std::string block =
        "\n  many\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS " +
        std::to_string(atoms) + " 0 0 0 0\nM  V30 BEGIN ATOM\n";
    for (long i = 1; i <= atoms; ++i)
        block += "M  V30 " + std::to_string(i) + " C 0 0 0 0\n";
    return block + "M  V30 END ATOM\nM  V30 END CTAB\nM  END\n";
}

TEST(CallBudget, RefusesTheAtomsABlockDeclaresBeforeTheToolkitReadsThem)
{
    const Result<Document> read = chem::fromMolBlock(declaringCarbons(maxCallAtoms + 1));
    EXPECT_EQ(read.reason(), "past the budget of one call: more than 500000 weighted atoms");
}

// An SD file of records that each declare 999 atoms and hold none: each costs the toolkit nothing to refuse,
// but the atoms they declare come out of the file's one budget.
QString declaringRecords(const QTemporaryDir& folder, int records)
{
    const QString path = folder.filePath(QStringLiteral("declared-%1.sdf").arg(records));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < records; ++i)
        file.write("\n  empty\n\n999  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n$$$$\n");
    return path;
}

TEST(CallBudget, CountsEveryRecordOfAFile)
{
    const QTemporaryDir folder;
    const long fit = maxCallAtoms / 1000;
    const Result<std::vector<chem::NamedRecord>> within =
        chem::readRecords(declaringRecords(folder, int(fit)));
    ASSERT_TRUE(within);
    EXPECT_EQ(within->size(), std::size_t(fit));
    const Result<std::vector<chem::NamedRecord>> past =
        chem::readRecords(declaringRecords(folder, int(fit) + 1));
    EXPECT_EQ(past.reason(), "past the budget of one call: more than 500000 weighted atoms");
    EXPECT_EQ(chem::readFile(declaringRecords(folder, int(fit) + 1)).reason(), past.reason());
}

// Labels weigh the atoms they expand to, counted from their text before any is expanded: separate atoms
// labelled with 256 carbons each weigh a molecule of 256 atoms (1932), the label, laid out once, one more; a
// group counts in the molecule of its atom.
TEST(CallBudget, WeighsLabelsByTheAtomsTheyExpandTo)
{
    Document doc;
    for (int i = 0; i < 400; ++i) {
        doc.addAtom(QPointF(30.0 * (i % 25), 30.0 * (i / 25)), 0);
        doc.atoms.back().label = QString(maxLabelLength, 'C');
    }
    EXPECT_EQ(chem::withinChemistryBudget(doc).reason(),
              "past the budget of one call: 774732 weighted atoms, at most 500000");
    doc.atoms.resize(257);
    EXPECT_TRUE(chem::withinChemistryBudget(doc));
    // Distinct labels are each laid out.
    for (int i = 0; i < 129; ++i)
        doc.atoms[i].label[i] = u'N';
    EXPECT_EQ(chem::withinChemistryBudget(doc).reason(),
              "past the budget of one call: " + std::to_string(257 * 1932 + 130 * 1932) +
                  " weighted atoms, at most 500000");

    Document ethylbenzene;
    ethylbenzene.addAtom(QPointF(0, 0), 6);
    ethylbenzene.addAtom(QPointF(14.4, 0), 6);
    ethylbenzene.bonds.push_back(Bond{0, 1, 1, BondStereo::None, BondPosition::Auto, QColor()});
    ethylbenzene.atoms[1].label = "Ph";
    ethylbenzene.addAtom(QPointF(0, 30), 8);
    EXPECT_EQ(chem::moleculeSizes(ethylbenzene), (std::vector<long>{7, 1}));
}

} // namespace
