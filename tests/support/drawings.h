#pragma once

#include "chem/formats.h"
#include "support/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Drawing of a SMILES, laid out by the toolkit; an empty drawing and a test failure when it does not parse.
inline Document smilesDrawing(const std::string& smiles)
{
    auto doc = chem::fromSmiles(smiles);
    EXPECT_TRUE(doc.has_value()) << smiles;
    return doc.value_or(Document());
}

// A carbon at the origin with n carbon neighbours one bond length around it (five make a valence error).
inline Document star(int n)
{
    Document doc;
    doc.addAtom(QPointF(0, 0), 6);
    for (int i = 0; i < n; ++i) {
        const double angle = 2 * M_PI * i / n;
        addBond(doc, 0, doc.addAtom(QPointF(14.4 * std::cos(angle), 14.4 * std::sin(angle)), 6));
    }
    return doc;
}
