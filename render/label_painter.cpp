#include "render/label_painter.h"

#include "chem/analysis.h"
#include "chem/elements.h"
#include "document/document.h"
#include "render/drawing_style.h"
#include "render/geometry.h"
#include "render/paint_context.h"
#include "render/painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double pi = 3.14159265358979323846;
// A neighbour closer than this in x or y does not count as lying to that side.
constexpr double sideThreshold = 4.32;

const QString minusSign = QStringLiteral("\u2212");

double advance(const QFontMetricsF& metrics, const QString& text)
{
    return metrics.horizontalAdvance(text);
}

// Angles of the bonds around an atom, in neighbour order.
std::vector<double> neighbourAngles(const PaintContext& ctx, int atom)
{
    const QPointF a = ctx.doc.atoms[atom].pos;
    std::vector<double> angles;
    for (int n : neighborsVia(ctx.doc, ctx.bondTable, atom)) {
        const QPointF d = ctx.doc.atoms[n].pos - a;
        angles.push_back(std::atan2(d.y(), d.x()));
    }
    return angles;
}

// Gaps (start, width) between sorted angles, the wrap-around gap last.
std::vector<std::pair<double, double>> angleGaps(const std::vector<double>& sorted)
{
    std::vector<std::pair<double, double>> gaps;
    for (size_t k = 0; k < sorted.size(); ++k) {
        const double next = k + 1 < sorted.size() ? sorted[k + 1] : sorted.front() + 2 * pi;
        gaps.emplace_back(sorted[k], next - sorted[k]);
    }
    return gaps;
}

QPen atomPen(const QColor& color, double width)
{
    return solidPen(color, width, Qt::SquareCap, Qt::BevelJoin);
}

void paintCustomLabel(QPainter& painter, const PaintContext& ctx, int atom, const QFontMetricsF& metrics)
{
    const Atom& a = ctx.doc.atoms[atom];
    const bool reversed = neighbourSides(ctx.doc, ctx.bondTable, atom).reversed;
    const QString text = reversed ? labelReversals().value(a.label, a.label) : a.label;
    Text record;
    record.pos = QPointF(0, a.pos.y() + metrics.capHeight() / 2);
    record.text = text;
    const QPainterPath path = textPath(record, ctx.style);
    const double shift = reversed
                             ? a.pos.x() + advance(metrics, text.back()) / 2 - path.boundingRect().right()
                             : a.pos.x() - advance(metrics, text.front()) / 2;
    painter.fillPath(path.translated(shift, 0), QBrush(painter.pen().color()));
}

// The label font at factors 1 and 0.7 with their metrics.
struct LabelFonts {
    QFont f1;
    QFont f07;
    QFontMetricsF m1;
    QFontMetricsF m07;
};

void paintElementLabel(QPainter& painter, const PaintContext& ctx, int atom, const LabelFonts& fonts)
{
    const Atom& a = ctx.doc.atoms[atom];
    const QFont& f1 = fonts.f1;
    const QFont& f07 = fonts.f07;
    const QFontMetricsF& m1 = fonts.m1;
    const QFontMetricsF& m07 = fonts.m07;
    const double cap = m1.capHeight();
    const QString symbol = QString::fromStdString(chem::symbol(a.z));
    const double w = advance(m1, symbol);
    const double x0 = a.pos.x() - w / 2;
    const double base = a.pos.y() + cap / 2;
    fillText(painter, symbol, f1, x0, base);
    double right = x0 + w;

    const int hydrogens = ctx.doc.hideImplicitH ? 0 : ctx.atomInfo[atom].implicitHs;
    if (hydrogens >= 1) {
        const NeighbourSides sides = neighbourSides(ctx.doc, ctx.bondTable, atom);
        const QString count = hydrogens == 1 ? QString() : QString::number(hydrogens);
        const double wH = advance(m1, QStringLiteral("H"));
        const double wN = advance(m07, count);
        double xH = 0;
        double yH = base;
        if (sides.flanked) {
            xH = a.pos.x() - (wH + wN) / 2;
            yH = sides.above ? base + 1.35 * cap : base - 1.35 * cap;
        } else {
            xH = sides.reversed ? x0 - wH - wN : right;
            if (!sides.reversed)
                right += wH + wN;
        }
        fillText(painter, QStringLiteral("H"), f1, xH, yH);
        if (!count.isEmpty())
            fillText(painter, count, f07, xH + wH, yH + 0.35 * cap);
    }
    if (a.charge != 0)
        fillText(painter, chargeText(a.charge), f07, right, base - 0.7 * cap);
}

} // namespace

const QHash<QString, QString>& labelReversals()
{
    static const QHash<QString, QString> table = {
        {"OMe", "MeO"}, {"CO2Me", "MeO2C"}, {"CO2Et", "EtO2C"}, {"CO2H", "HO2C"},   {"NO2", "O2N"},
        {"CF3", "F3C"}, {"OAc", "AcO"},     {"CHO", "OHC"},     {"SO2Me", "MeO2S"}, {"OTf", "TfO"},
        {"OTs", "TsO"}, {"OTBS", "TBSO"},   {"CN", "NC"},       {"Bpin", "pinB"},
    };
    return table;
}

NeighbourSides neighbourSides(const Document& doc, const std::vector<std::vector<int>>& bondTable, int atom)
{
    NeighbourSides sides;
    const QPointF a = doc.atoms[atom].pos;
    double sumX = 0;
    for (int n : neighborsVia(doc, bondTable, atom)) {
        const QPointF d = doc.atoms[n].pos - a;
        sides.right = sides.right || d.x() > sideThreshold;
        sides.left = sides.left || d.x() < -sideThreshold;
        sides.above = sides.above || d.y() < -sideThreshold;
        sumX += d.x();
    }
    sides.flanked = sides.right && sides.left;
    sides.reversed = sumX > 0.1 && !sides.flanked;
    return sides;
}

QString chargeText(int charge)
{
    if (charge == 0)
        return QString();
    const QString sign = charge > 0 ? QStringLiteral("+") : minusSign;
    const long long magnitude = std::llabs(static_cast<long long>(charge));
    return magnitude >= 2 ? QString::number(magnitude) + sign : sign;
}

void paintAtomLayer(QPainter& painter, const PaintContext& ctx)
{
    const QFont f1 = labelFont(ctx.style, 1);
    const QFont f07 = labelFont(ctx.style, 0.7);
    const LabelFonts fonts{f1, f07, QFontMetricsF(f1), QFontMetricsF(f07)};
    for (int i = 0; i < int(ctx.doc.atoms.size()); ++i) {
        const Atom& a = ctx.doc.atoms[i];
        const bool error = ctx.atomInfo[i].valenceError;
        painter.setPen(
            atomPen(error ? ctx.render.errorColor : ownColor(a.color, ctx.render.ink), ctx.lineWidth));
        if (ctx.labelShown[i] && !a.label.isEmpty()) {
            paintCustomLabel(painter, ctx, i, fonts.m1);
        } else if (ctx.labelShown[i]) {
            paintElementLabel(painter, ctx, i, fonts);
        } else {
            if (a.charge != 0)
                fillText(painter, chargeText(a.charge), fonts.f07, a.pos.x() + 2, a.pos.y() - 3);
            if (error)
                painter.drawEllipse(QRectF(a.pos.x() - 3, a.pos.y() - 3, 6, 6));
        }
    }
}

void paintElectronLayer(QPainter& painter, const PaintContext& ctx)
{
    const QFont f07 = labelFont(ctx.style, 0.7);
    const QFontMetricsF m07(f07);
    const double dot = 0.9 * ctx.lineWidth + 0.4;
    for (int i = 0; i < int(ctx.doc.atoms.size()); ++i) {
        const Atom& a = ctx.doc.atoms[i];
        // Counts outside their ranges draw nothing rather than run past the directions.
        const int radicals = std::max(a.radicals, 0);
        const int lonePairs = std::max(a.lonePairs, 0);
        const int count = (a.partial != 0 ? 1 : 0) + lonePairs + radicals;
        if (count <= 0)
            continue;

        std::vector<double> angles = neighbourAngles(ctx, i);
        if (ctx.labelShown[i] && ctx.atomInfo[i].implicitHs != 0 && !ctx.doc.hideImplicitH) {
            const NeighbourSides sides = neighbourSides(ctx.doc, ctx.bondTable, i);
            if (sides.flanked)
                angles.push_back(sides.above ? pi / 2 : -pi / 2);
            else
                angles.push_back(sides.reversed ? pi : 0);
        }
        if (a.charge != 0)
            angles.push_back(-pi / 4);
        std::vector<QPointF> directions;
        if (angles.empty()) {
            directions.emplace_back(0, -1);
            angles.push_back(-pi / 2);
        }
        std::sort(angles.begin(), angles.end());
        std::vector<std::pair<double, double>> gaps = angleGaps(angles);
        while (int(directions.size()) < count) {
            size_t widest = 0;
            for (size_t k = 1; k < gaps.size(); ++k) {
                if (gaps[k].second > gaps[widest].second)
                    widest = k;
            }
            const double half = gaps[widest].second / 2;
            const double mid = gaps[widest].first + half;
            directions.emplace_back(std::cos(mid), std::sin(mid));
            gaps[widest].second = half;
            gaps.emplace_back(mid, half);
        }

        const double r = ctx.labelShown[i] ? 9.504 : 4.32;
        const QColor color = ownColor(a.color, ctx.render.ink);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(color));
        const auto drawDot = [&](QPointF c) {
            painter.drawEllipse(QRectF(c - QPointF(dot, dot), QSizeF(2 * dot, 2 * dot)));
        };
        size_t next = 0;
        for (int k = 0; k < radicals; ++k)
            drawDot(a.pos + r * directions[next++]);
        for (int k = 0; k < lonePairs; ++k) {
            const QPointF d = directions[next++];
            const QPointF across(d.y(), -d.x());
            drawDot(a.pos + r * d + 1.6 * across);
            drawDot(a.pos + r * d - 1.6 * across);
        }
        painter.setBrush(Qt::NoBrush);

        if (a.partial != 0) {
            const QPointF d = directions[next];
            const QString text =
                a.partial > 0 ? QStringLiteral("\u03B4+") : QStringLiteral("\u03B4") + minusSign;
            painter.setPen(atomPen(color, ctx.lineWidth));
            const double w = advance(m07, text);
            fillText(painter, text, f07, a.pos.x() + (r + 2.5) * d.x() - w / 2,
                     a.pos.y() + (r + 2.5) * d.y() + m07.capHeight() / 2);
        }
    }
}

void paintBracketLayer(QPainter& painter, const PaintContext& ctx)
{
    const QFont f07 = labelFont(ctx.style, 0.7);
    constexpr double tick = 2.88;
    constexpr double bow = 1.728;
    for (const Bracket& bracket : ctx.doc.brackets) {
        QPolygonF points;
        for (int atom : bracket.atoms)
            points << ctx.doc.atoms[atom].pos;
        const QRectF box = points.boundingRect();
        painter.setPen(atomPen(ctx.render.ink, ctx.lineWidth));
        painter.setBrush(Qt::NoBrush);
        const double l = box.left() - 7.92;
        const double r = box.right() + 7.92;
        const double t = box.top() - 8.64;
        const double b = box.bottom() + 8.64;
        const double m = (t + b) / 2;
        // One half of the pair: x is its outer edge, inward +1 or -1 the way its ticks point.
        const auto half = [&](double x, double inward) {
            QPainterPath path(QPointF(x + inward * tick, t));
            if (bracket.square) {
                path.lineTo(x, t);
                path.lineTo(x, b);
                path.lineTo(x + inward * tick, b);
            } else {
                path.quadTo(QPointF(x - inward * bow, m), QPointF(x + inward * tick, b));
            }
            painter.drawPath(path);
        };
        half(l, 1);
        half(r, -1);
        if (!bracket.label.isEmpty())
            fillText(painter, bracket.label, f07, r + 1.5, b + 1);
    }
}

void paintNumberLayer(QPainter& painter, const PaintContext& ctx)
{
    const QFont f06 = labelFont(ctx.style, 0.6);
    const QFontMetricsF m06(f06);
    for (int i = 0; i < int(ctx.doc.atoms.size()); ++i) {
        const Atom& a = ctx.doc.atoms[i];
        QStringList parts;
        if (ctx.doc.showAtomNumbers)
            parts << QString::number(i + 1);
        if (a.map != 0)
            parts << QStringLiteral(":") + QString::number(a.map);
        if (parts.isEmpty())
            continue;
        const QString text = parts.join(QLatin1Char(' '));

        std::vector<double> angles = neighbourAngles(ctx, i);
        QPointF direction;
        if (angles.size() >= 2) {
            std::sort(angles.begin(), angles.end());
            const QPointF fromCentre = a.pos - ctx.centroid;
            double bestWidth = -1;
            double bestScore = 0;
            for (const auto& [start, width] : angleGaps(angles)) {
                const double mid = start + width / 2;
                const double score = std::cos(mid) * fromCentre.x() + std::sin(mid) * fromCentre.y();
                if (width > bestWidth + 0.1 || (width > bestWidth - 0.1 && score > bestScore)) {
                    direction = QPointF(std::cos(mid), std::sin(mid));
                    bestScore = score;
                    bestWidth = std::max(bestWidth, width);
                }
            }
        } else {
            direction = ctx.doc.awayDirection(i);
        }

        const double distance = ctx.labelShown[i] ? 11.52 : 5.76;
        painter.setPen(atomPen(ownColor(a.color, ctx.render.ink), ctx.lineWidth));
        const double w = advance(m06, text);
        fillText(painter, text, f06, a.pos.x() + distance * direction.x() - w / 2,
                 a.pos.y() + distance * direction.y() + m06.capHeight() / 2);
    }
}

void paintStereoLayer(QPainter& painter, const PaintContext& ctx)
{
    if (!ctx.doc.showStereo)
        return;
    QFont font = labelFont(ctx.style, 0.7);
    font.setItalic(true);
    const QFontMetricsF metrics(font);
    painter.setPen(atomPen(ctx.render.ink, ctx.lineWidth));
    for (const chem::StereoLabel& label : chem::stereoLabels(ctx.doc)) {
        QPointF at;
        if (label.atom >= 0) {
            at = ctx.doc.atoms[label.atom].pos + 7.92 * ctx.doc.awayDirection(label.atom);
        } else if (label.bond >= 0 && label.bond < int(ctx.doc.bonds.size())) {
            const Bond& bond = ctx.doc.bonds[label.bond];
            const QPointF p = ctx.doc.atoms[bond.a].pos;
            const QPointF q = ctx.doc.atoms[bond.b].pos;
            const double len = std::hypot(q.x() - p.x(), q.y() - p.y());
            const QPointF u = len > 1e-9 ? (q - p) / len : QPointF(1, 0);
            const QPointF n(-u.y(), u.x());
            const double s = doubleBondSide(ctx.doc, bond, ctx.bondTable) == 1 ? 1 : -1;
            at = (p + q) / 2 - 6.48 * s * n;
        } else {
            continue;
        }
        const QString text = QStringLiteral("(") + label.label + QStringLiteral(")");
        const double w = advance(metrics, text);
        fillText(painter, text, font, at.x() - w / 2, at.y() + metrics.capHeight() / 2);
    }
}
