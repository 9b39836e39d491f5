#pragma once

#include "document/document.h"

// A bond record from a to b with the default position and colour.
inline Bond makeBond(int a, int b, int order = 1, BondStereo stereo = BondStereo::None)
{
    Bond bond;
    bond.a = a;
    bond.b = b;
    bond.order = order;
    bond.stereo = stereo;
    return bond;
}

// Appends a bond record to doc; returns its index.
inline int addBond(Document& doc, int a, int b, int order = 1, BondStereo stereo = BondStereo::None)
{
    doc.bonds.push_back(makeBond(a, b, order, stereo));
    return int(doc.bonds.size()) - 1;
}

// An arrow record from start to end with the default colour.
inline Arrow makeArrow(QPointF start, QPointF end, ArrowKind kind = ArrowKind::Reaction, double bend = 0,
                       bool dashed = false)
{
    Arrow arrow;
    arrow.start = start;
    arrow.end = end;
    arrow.kind = kind;
    arrow.bend = bend;
    arrow.dashed = dashed;
    return arrow;
}

// A text record with the default colour.
inline Text makeText(const QString& text, QPointF pos = {}, double scale = 1)
{
    Text t;
    t.text = text;
    t.pos = pos;
    t.scale = scale;
    return t;
}

// An atom record of element z at p with the default colour.
inline Atom makeAtom(QPointF p, int z, int charge = 0, const QString& label = {})
{
    Atom atom;
    atom.pos = p;
    atom.z = z;
    atom.charge = charge;
    atom.label = label;
    return atom;
}
