/*
 * Maps the numeric tags of binary CDX to CDXML names and value types, and maps names back to tags,
 * for properties, object kinds and character sets. Each table is a constant array sorted by its
 * numeric key, so a lookup by number is a binary search straight over the array. A lookup by name
 * goes through a sorted index of names to row numbers, built from the array on the first call and
 * kept in a function-local static. The value lists that some property rows carry as text, such as
 * "0=Left;1=Center", are parsed once into a hash keyed by tag. Rows with no name, and properties
 * of the five types that isAttributeForm rejects, can be found by tag but never by name.
 */
#include "chem/cdx_tags.h"

#include <QHash>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace chem::cdx {
namespace {

// Every property tag of the reference table, in tag order. Types follow the bytes of real files where the
// published types differ: NeedsClean and ChemicalPropertyIsActive are stored with no length, and the display
// flags InterpretChemically, FractionalWidths, Show...CarbonLabels, HideImplicitHydrogens and ShowSequence...
// with one byte. RotationAngle (degrees * 65536) appears unscaled in ChemDraw's CDXML.
constexpr PropertyInfo propertyTable[] = {
    {0x0001, "CreationUserName", Type::String},
    {0x0002, "CreationDate", Type::Date},
    {0x0003, "CreationProgram", Type::String},
    {0x0004, "ModificationUserName", Type::String},
    {0x0005, "ModificationDate", Type::Date},
    {0x0006, "ModificationProgram", Type::String},
    {0x0008, "Name", Type::String},
    {0x0009, "Comment", Type::String},
    {0x000A, "Z", Type::Int16},
    {0x000B, "RegistryNumber", Type::String},
    {0x000C, "RegistryAuthority", Type::String},
    {0x000E, "represent", Type::Represents},
    {0x000F, "IgnoreWarnings", Type::BooleanImplied},
    {0x0010, "Warning", Type::String},
    {0x0011, "Visible", Type::Boolean},
    {0x0012, "Transparent", Type::Boolean},
    {0x0013, "SupersededBy", Type::UInt32},
    {0x0014, "ShowPerspective", Type::Boolean},
    {0x0100, "fonttable", Type::FontTable},
    {0x0200, "p", Type::Point2D},
    {0x0201, "xyz", Type::Point3D},
    {0x0202, "extent", Type::Point2D},
    {0x0203, "extent3D", Type::Point3D},
    {0x0204, "BoundingBox", Type::Rectangle},
    {0x0205, "RotationAngle", Type::Int32},
    {0x0206, "BoundsInParent", Type::Rectangle},
    {0x0207, "Head3D", Type::Point3D},
    {0x0208, "Tail3D", Type::Point3D},
    {0x0209, "TopLeft", Type::Point2D},
    {0x020A, "TopRight", Type::Point2D},
    {0x020B, "BottomRight", Type::Point2D},
    {0x020C, "BottomLeft", Type::Point2D},
    {0x020D, "Center3D", Type::Point3D},
    {0x020E, "MajorAxisEnd3D", Type::Point3D},
    {0x020F, "MinorAxisEnd3D", Type::Point3D},
    {0x0300, "colortable", Type::ColorTable},
    {0x0301, "color", Type::UInt16},
    {0x0302, "bgcolor", Type::UInt16},
    {0x0303, "FadePercent", Type::Int16},
    {0x0306, "alpha", Type::Alpha},
    {0x0307, "bgalpha", Type::Alpha},
    {0x0308, "highlightColor", Type::Hex},
    {0x0400, "NodeType", Type::Int16,
     "0=Unspecified;1=Element;2=ElementList;3=ElementListNickname;4=Nickname;5=Fragment;6=Formula;7="
     "GenericNickname;8=AnonymousAlternativeGroup;9=NamedAlternativeGroup;10=MultiAttachment;11="
     "VariableAttachment;12=ExternalConnectionPoint;13=LinkNode;14=Monomer"},
    {0x0401, "LabelDisplay", Type::Int8, "0=Auto;1=Left;2=Center;3=Right;4=Above;5=Below;6=Best"},
    {0x0402, "Element", Type::Int16},
    {0x0403, "ElementList", Type::ElementList},
    {0x0404, "NodeFormula", Type::String},
    {0x0420, "Isotope", Type::Int16},
    {0x0421, "Charge", Type::Charge},
    {0x0422, "Radical", Type::UInt8, "0=None;1=Singlet;2=Doublet;3=Triplet"},
    {0x0423, "FreeSites", Type::UInt8},
    {0x0424, "ImplicitHydrogens", Type::BooleanImplied},
    {0x0425, "RingBondCount", Type::Int8,
     "-1=Unspecified;0=NoRingBonds;1=AsDrawn;2=SimpleRing;3=Fusion;4=SpiroOrHigher"},
    {0x0426, "UnsaturatedBonds", Type::Int8, "0=Unspecified;1=MustBeAbsent;2=MustBePresent"},
    {0x0427, "RxnChange", Type::BooleanImplied},
    {0x0428, "RxnStereo", Type::Int8, "0=Unspecified;1=Inversion;2=Retention"},
    {0x0429, "AbnormalValence", Type::BooleanImplied},
    {0x042B, "NumHydrogens", Type::UInt16},
    {0x042E, "HDot", Type::BooleanImplied},
    {0x042F, "HDash", Type::BooleanImplied},
    {0x0430, "Geometry", Type::Int8,
     "0=Unknown;1=1;2=Linear;3=Bent;4=TrigonalPlanar;5=TrigonalPyramidal;6=SquarePlanar;7=Tetrahedral;8="
     "TrigonalBipyramidal;9=SquarePyramidal;10=5;11=Octahedral;12=6;13=7;14=8;15=9;16=10"},
    {0x0431, "BondOrdering", Type::ObjectIdArray},
    {0x0432, "Attachments", Type::ObjectIdArrayWithCounts},
    {0x0433, "GenericNickname", Type::String},
    {0x0434, "AltGroupID", Type::UInt32},
    {0x0435, "SubstituentsUpTo", Type::UInt8},
    {0x0436, "SubstituentsExactly", Type::UInt8},
    {0x0437, "AS", Type::Int8, "0=U;1=N;2=R;3=S;4=r;5=s;6=u;7=M;8=P;9=a;10=-;11=+;12=?"},
    {0x0438, "Translation", Type::Int8, "0=Equal;1=Broad;2=Narrow;3=Any"},
    {0x0439, "AtomNumber", Type::String},
    {0x043A, "ShowAtomQuery", Type::Boolean},
    {0x043B, "ShowAtomStereo", Type::Boolean},
    {0x043C, "ShowAtomNumber", Type::Boolean},
    {0x043D, "LinkCountLow", Type::Int16},
    {0x043E, "LinkCountHigh", Type::Int16},
    {0x043F, "IsotopicAbundance", Type::Int8,
     "0=Unspecified;1=Any;2=Natural;3=Enriched;4=Deficient;5=Nonnatural"},
    {0x0440, "ExternalConnectionType", Type::Int8,
     "0=Unspecified;1=Diamond;2=Star;3=PolymerBead;4=Wavy;5=Residue;6=Peptide;7=DNA;8=RNA;9=Terminus;10="
     "Sulfide;11=Nucleotide;12=UnlinkedBranch"},
    {0x0441, "GenericList", Type::GenericList},
    {0x0442, "ShowTerminalCarbonLabels", Type::Boolean},
    {0x0443, "ShowNonTerminalCarbonLabels", Type::Boolean},
    {0x0444, "HideImplicitHydrogens", Type::Boolean},
    {0x0445, "ShowAtomEnhancedStereo", Type::Boolean},
    {0x0446, "EnhancedStereoType", Type::Int8, "0=Unspecified;1=None;2=Absolute;3=Or;4=And"},
    {0x0447, "EnhancedStereoGroupNum", Type::UInt16},
    {0x0448, "NeedsClean", Type::BooleanImplied},
    {0x0449, "ResidueID", Type::String},
    {0x044A, "ShowResidueID", Type::Boolean},
    {0x044B, "ExternalConnectionNum", Type::Int8},
    {0x044C, "ShowAtomID", Type::Boolean},
    {0x044D, "AtomID", Type::UInt32},
    {0x044E, "HydrogenBondAttachmentAtoms", Type::ObjectIdArray},
    {0x044F, "HydrogenBonds", Type::ObjectIdArray},
    {0x0500, "Racemic", Type::Boolean},
    {0x0501, "Absolute", Type::Boolean},
    {0x0502, "Relative", Type::Boolean},
    {0x0503, "Formula", Type::String},
    {0x0504, "Weight", Type::Float64},
    {0x0505, "ConnectionOrder", Type::ObjectIdArray},
    {0x0506, "SequenceType", Type::Int8,
     "0=Unknown;1=Peptide;2=Peptide1;3=Peptide3;4=DNA;5=RNA;6=Biopolymer"},
    {0x0507, "StereoGuided", Type::Boolean},
    {0x0508, nullptr, Type::Boolean},
    {0x0600, "Order", Type::Int16,
     "bitmask: "
     "0x0001=1;0x0002=2;0x0004=3;0x0008=4;0x0010=5;0x0020=6;0x0040=0.5;0x0080=1.5;0x0100=2.5;0x0200=3.5;"
     "0x0400=4.5;0x0800=5.5;0x1000=dative;0x2000=ionic;0x4000=hydrogen;0x8000=threecenter;-1(0xFFFF)=any"},
    {0x0601, "Display", Type::Int16,
     "0=Solid;1=Dash;2=Hash;3=WedgedHashBegin;4=WedgedHashEnd;5=Bold;6=WedgeBegin;7=WedgeEnd;8=Wavy;9="
     "HollowWedgeBegin;10=HollowWedgeEnd;11=WavyWedgeBegin;12=WavyWedgeEnd;13=Dot;14=DashDot;19="
     "DottedHydrogen"},
    {0x0602, "Display2", Type::Int16,
     "0=Solid;1=Dash;2=Hash;3=WedgedHashBegin;4=WedgedHashEnd;5=Bold;6=WedgeBegin;7=WedgeEnd;8=Wavy;9="
     "HollowWedgeBegin;10=HollowWedgeEnd;11=WavyWedgeBegin;12=WavyWedgeEnd;13=Dot;14=DashDot;19="
     "DottedHydrogen"},
    {0x0603, "DoublePosition", Type::Int16, "256=Center;257=Right;258=Left;0=Center;1=Right;2=Left"},
    {0x0604, "B", Type::UInt32},
    {0x0605, "E", Type::UInt32},
    {0x0606, "Topology", Type::Int8, "0=Unspecified;1=Ring;2=Chain;3=RingOrChain"},
    {0x0607, "RxnParticipation", Type::Int8,
     "0=Unspecified;1=ReactionCenter;2=MakeOrBreak;3=ChangeType;4=MakeAndChange;5=NotReactionCenter;6="
     "NoChange;7=Unmapped"},
    {0x0608, "BeginAttach", Type::UInt8},
    {0x0609, "EndAttach", Type::UInt8},
    {0x060A, "BS", Type::Int8, "0=U;1=N;2=E;3=Z"},
    {0x060B, "BondCircularOrdering", Type::ObjectIdArray},
    {0x060C, "ShowBondQuery", Type::Boolean},
    {0x060D, "ShowBondStereo", Type::Boolean},
    {0x060E, "CrossingBonds", Type::ObjectIdArray},
    {0x060F, "ShowBondRxn", Type::Boolean},
    {0x0610, "Connectivity", Type::Int16, "0=Unspecified;1=Linear;2=Bridged;3=Staggered;4=Cyclic"},
    {0x0611, "BeginExternalNum", Type::Int8},
    {0x0612, "EndExternalNum", Type::Int8},
    {0x0613, "Routed", Type::Boolean},
    {0x0700, nullptr, Type::Text},
    {0x0701, "Justification", Type::Int8, "0=Left;1=Center;-1=Right;2=Full;3=Above;4=Below;5=Auto;6=Best"},
    {0x0702, "LineHeight", Type::LineHeight},
    {0x0703, "WordWrapWidth", Type::WordWrapWidth},
    {0x0704, "LineStarts", Type::Int16ListWithCounts},
    {0x0705, "LabelAlignment", Type::Int8, "0=Auto;1=Left;2=Center;3=Right;4=Above;5=Below;6=Best"},
    {0x0706, "LabelLineHeight", Type::LabelLineHeight},
    {0x0707, "CaptionLineHeight", Type::LabelLineHeight},
    {0x0708, "InterpretChemically", Type::Boolean},
    {0x0709, nullptr, Type::String},
    {0x0800, "MacPrintInfo", Type::Hex},
    {0x0801, "WinPrintInfo", Type::Hex},
    {0x0802, "PrintMargins", Type::Rectangle},
    {0x0803, "ChainAngle", Type::Degrees},
    {0x0804, "BondSpacing", Type::Tenths},
    {0x0805, "BondLength", Type::Coordinate},
    {0x0806, "BoldWidth", Type::Coordinate},
    {0x0807, "LineWidth", Type::Coordinate},
    {0x0808, "MarginWidth", Type::Coordinate},
    {0x0809, "HashSpacing", Type::Coordinate},
    {0x080A, "Label", Type::FontStyle},
    {0x080B, "Caption", Type::FontStyle},
    {0x080C, "CaptionJustification", Type::Int8,
     "0=Left;1=Center;-1=Right;2=Full;3=Above;4=Below;5=Auto;6=Best"},
    {0x080D, "FractionalWidths", Type::Boolean},
    {0x080E, "Magnification", Type::Int16},
    {0x080F, "WidthPages", Type::Int16},
    {0x0810, "HeightPages", Type::Int16},
    {0x0811, "DrawingSpace", Type::Int8, "0=Pages;1=Poster"},
    {0x0812, "Width", Type::Coordinate},
    {0x0813, "Height", Type::Coordinate},
    {0x0814, "PageOverlap", Type::Coordinate},
    {0x0815, "Header", Type::String},
    {0x0816, "HeaderPosition", Type::Coordinate},
    {0x0817, "Footer", Type::String},
    {0x0818, "FooterPosition", Type::Coordinate},
    {0x0819, "PrintTrimMarks", Type::BooleanImplied},
    {0x081A, "LabelFont", Type::Int16},
    {0x081B, "CaptionFont", Type::Int16},
    {0x081C, "LabelSize", Type::Twentieths},
    {0x081D, "CaptionSize", Type::Twentieths},
    {0x081E, "LabelFace", Type::Int16},
    {0x081F, "CaptionFace", Type::Int16},
    {0x0820, "LabelColor", Type::Int16},
    {0x0821, "CaptionColor", Type::Int16},
    {0x0822, "BondSpacingAbs", Type::Coordinate},
    {0x0823, "LabelJustification", Type::Int8,
     "0=Left;1=Center;-1=Right;2=Full;3=Above;4=Below;5=Auto;6=Best"},
    {0x0824, "FixInPlaceExtent", Type::Point2D},
    {0x0825, "Side", Type::Int16, "0=undefined;1=top;2=left;3=bottom;4=right"},
    {0x0826, "FixInPlaceGap", Type::Point2D},
    {0x0827, "CartridgeData", Type::Hex},
    {0x0828, "AminoAcidTermini", Type::Int8, "bitmask: 0x0001=HOH;0x0002=NH2COOH"},
    {0x0829, "ShowSequenceTermini", Type::Boolean},
    {0x082A, "ShowSequenceBonds", Type::Boolean},
    {0x082B, "ResidueWrapCount", Type::Int8},
    {0x082C, "ResidueBlockCount", Type::Int8},
    {0x082D, "ResidueZigZag", Type::Boolean},
    {0x082E, "NumberResidueBlocks", Type::Boolean},
    {0x082F, "BondSpacingType", Type::Hex},
    {0x0830, nullptr, Type::Hex},
    {0x0831, nullptr, Type::Hex},
    {0x0832, "ShowSequenceUnlinkedBranches", Type::Boolean},
    {0x0833, "MonomerRenderingStyle", Type::String},
    {0x0900, "WindowIsZoomed", Type::BooleanImplied},
    {0x0901, "WindowPosition", Type::Point2D},
    {0x0902, "WindowSize", Type::Point2D},
    {0x0A00, "GraphicType", Type::Int16,
     "0=Undefined;1=Line;2=Arc;3=Rectangle;4=Oval;5=Orbital;6=Bracket;7=Symbol"},
    {0x0A01, "LineType", Type::Int16, "bitmask: 0x0000=Solid;0x0001=Dashed;0x0002=Bold;0x0004=Wavy"},
    {0x0A02, "ArrowType", Type::Int16,
     "0=NoHead;1=HalfHead;2=FullHead;4=Resonance;8=Equilibrium;16=Hollow;32=RetroSynthetic"},
    {0x0A03, "RectangleType", Type::Int16,
     "bitmask: "
     "0x0000=Plain;0x0001=RoundEdge;0x0002=Shadow;0x0004=Shaded;0x0008=Filled;0x0010=Dashed;0x0020=Bold"},
    {0x0A04, "OvalType", Type::Int16,
     "bitmask: 0x0001=Circle;0x0002=Shaded;0x0004=Filled;0x0008=Dashed;0x0010=Bold;0x0020=Shadowed"},
    {0x0A05, "OrbitalType", Type::Int16,
     "0=s;1=oval;2=lobe;3=p;4=hybridPlus;5=hybridMinus;6=dz2Plus;7=dz2Minus;8=dxy;256=sShaded;257=ovalShaded;"
     "258=lobeShaded;259=pShaded;512=sFilled;513=ovalFilled;514=lobeFilled;515=pFilled;516=hybridPlusFilled;"
     "517=hybridMinusFilled;518=dz2PlusFilled;519=dz2MinusFilled;520=dxyFilled"},
    {0x0A06, "BracketType", Type::Int16, "0=RoundPair;1=SquarePair;2=CurlyPair;3=Square;4=Curly;5=Round"},
    {0x0A07, "SymbolType", Type::Int16,
     "0=LonePair;1=Electron;2=RadicalCation;3=RadicalAnion;4=CirclePlus;5=CircleMinus;6=Dagger;7="
     "DoubleDagger;8=Plus;9=Minus;10=Racemic;11=Absolute;12=Relative;13=LonePairBar"},
    {0x0A08, "CurveType", Type::Int16,
     "0x0001=1;0x0002=2;0x0004=4;0x0008=8;0x0010=16;0x0020=32;0x0040=64;0x0080=128;0x0100=256;0x0200=512;"
     "0x0000=0"},
    {0x0A20, "HeadSize", Type::Int16},
    {0x0A21, "AngularSize", Type::Tenths},
    {0x0A22, "LipSize", Type::Int16},
    {0x0A23, "CurvePoints", Type::CurvePoints},
    {0x0A24, "BracketUsage", Type::Int8,
     "0=Unspecified;18=Anypolymer;13=Component;6=Copolymer;7=CopolymerAlternating;9=CopolymerBlock;8="
     "CopolymerRandom;10=Crosslink;17=Generic;11=Graft;5=Mer;15=MixtureOrdered;14=MixtureUnordered;12="
     "Modification;4=Monomer;16=MultipleGroup;3=SRU"},
    {0x0A25, "PolymerRepeatPattern", Type::Int8, "0=HeadToTail;1=HeadToHead;2=EitherUnknown"},
    {0x0A26, "PolymerFlipType", Type::Int8, "0=Unspecified;1=NoFlip;2=Flip"},
    {0x0A27, "BracketedObjectIDs", Type::ObjectIdArray},
    {0x0A28, "RepeatCount", Type::Float64},
    {0x0A29, "ComponentOrder", Type::Int16},
    {0x0A2A, "SRULabel", Type::String},
    {0x0A2B, "GraphicID", Type::UInt32},
    {0x0A2C, "BondID", Type::UInt32},
    {0x0A2D, "InnerAtomID", Type::UInt32},
    {0x0A2E, "CurvePoints3D", Type::CurvePoints3D},
    {0x0A2F, "ArrowheadType", Type::Int16, "0=Unspecified;1=Solid;2=Hollow;3=Angle"},
    {0x0A30, "ArrowheadCenterSize", Type::UInt16},
    {0x0A31, "ArrowheadWidth", Type::UInt16},
    {0x0A32, "ShadowSize", Type::UInt16},
    {0x0A33, "ArrowShaftSpacing", Type::UInt16},
    {0x0A34, "ArrowEquilibriumRatio", Type::UInt16},
    {0x0A35, "ArrowheadHead", Type::Int16, "0=Unspecified;1=None;2=Full;3=HalfLeft;4=HalfRight"},
    {0x0A36, "ArrowheadTail", Type::Int16, "0=Unspecified;1=None;2=Full;3=HalfLeft;4=HalfRight"},
    {0x0A37, "FillType", Type::Int16, "0=Unspecified;1=None;2=Solid;4=Shaded"},
    {0x0A38, "CurveSpacing", Type::UInt16},
    {0x0A39, "Closed", Type::Boolean},
    {0x0A3A, "Dipole", Type::BooleanImplied},
    {0x0A3B, "NoGo", Type::Int8, "0=Unspecified;1=None;2=Cross;3=Hash"},
    {0x0A3C, "CornerRadius", Type::Int16},
    {0x0A3D, "FrameType", Type::Int16,
     "bitmask: "
     "0x0000=Unspecified;0x0001=None;0x0002=Plain;0x0004=RoundEdge;0x0008=Shadow;0x0010=Shaded;0x0020=Filled;"
     "0x0040=Dashed;0x0080=Bold"},
    {0x0A3E, "ArrowSource", Type::Int16},
    {0x0A3F, "ArrowTarget", Type::Int16},
    {0x0A40, nullptr, Type::Boolean},
    {0x0A60, "Edition", Type::Hex},
    {0x0A61, "EditionAlias", Type::Hex},
    {0x0A62, "MacPICT", Type::Hex},
    {0x0A63, "WindowsMetafile", Type::Hex},
    {0x0A64, "OLEObject", Type::Hex},
    {0x0A65, "EnhancedMetafile", Type::Hex},
    {0x0A66, "CompressedMacPICT", Type::Base64},
    {0x0A67, "CompressedWindowsMetafile", Type::Base64},
    {0x0A68, "CompressedOLEObject", Type::Base64},
    {0x0A69, "CompressedEnhancedMetafile", Type::Base64},
    {0x0A6A, "UncompressedMacPICTSize", Type::Int32},
    {0x0A6B, "UncompressedWindowsMetafileSize", Type::Int32},
    {0x0A6C, "UncompressedOLEObjectSize", Type::Int32},
    {0x0A6D, "UncompressedEnhancedMetafileSize", Type::Int32},
    {0x0A6E, "GIF", Type::Hex},
    {0x0A6F, "TIFF", Type::Hex},
    {0x0A70, "PNG", Type::Hex},
    {0x0A71, "JPEG", Type::Hex},
    {0x0A72, "BMP", Type::Hex},
    {0x0A73, "PDF", Type::Hex},
    {0x0A80, "XSpacing", Type::Float64},
    {0x0A81, "XLow", Type::Float64},
    {0x0A82, "XType", Type::Int16,
     "0=Unknown;1=Wavenumbers;2=Microns;3=Hertz;4=MassUnits;5=PartsPerMillion;6=Other"},
    {0x0A83, "YType", Type::Int16,
     "0=Unknown;1=Absorbance;2=Transmittance;3=PercentTransmittance;4=Other;5=ArbitraryUnits"},
    {0x0A84, "XAxisLabel", Type::String},
    {0x0A85, "YAxisLabel", Type::String},
    {0x0A86, nullptr, Type::Float64},
    {0x0A87, "Class", Type::Int16,
     "0=Unknown;1=Chromatogram;2=Infrared;3=UVVis;4=XRayDiffraction;5=MassSpectrum;6=NMR;7=Raman;8="
     "Fluorescence;9=Atomic"},
    {0x0A88, "YLow", Type::Float64},
    {0x0A89, "YScale", Type::Float64},
    {0x0AA0, "OriginFraction", Type::Float64},
    {0x0AA1, "SolventFrontFraction", Type::Float64},
    {0x0AA2, "ShowOrigin", Type::Boolean},
    {0x0AA3, "ShowSolventFront", Type::Boolean},
    {0x0AA4, "ShowBorders", Type::Boolean},
    {0x0AA5, "ShowSideTicks", Type::Boolean},
    {0x0AB0, "Rf", Type::Float64},
    {0x0AB1, "Tail", Type::Coordinate},
    {0x0AB2, "ShowRf", Type::Boolean},
    {0x0AB3, "ShowScale", Type::Hex},
    {0x0AB4, "UnitID", Type::Hex},
    {0x0AB5, "StartRange", Type::Hex},
    {0x0AB6, "EndRange", Type::Hex},
    {0x0AB7, "ShowValue", Type::Hex},
    {0x0AB8, "BandValue", Type::Hex},
    {0x0AB9, "LabelsAngle", Type::Hex},
    {0x0ABA, "AxisWidth", Type::Hex},
    {0x0AC0, "BioShapeType", Type::Hex},
    {0x0AC1, "EnzymeReceptorSize", Type::Hex},
    {0x0AC2, "NeckWidth", Type::Hex},
    {0x0AC3, "CylinderWidth", Type::Coordinate},
    {0x0AC4, "CylinderHeight", Type::Coordinate},
    {0x0AC5, "CylinderDistance", Type::Coordinate},
    {0x0AC6, "PipeWidth", Type::Coordinate},
    {0x0AC7, "HelixProteinExtra", Type::Hex},
    {0x0AC8, "MembraneElementSize", Type::Coordinate},
    {0x0AC9, "MembraneStartAngle", Type::Hex},
    {0x0ACA, "MembraneEndAngle", Type::Hex},
    {0x0ACB, "DNAWaveLength", Type::Coordinate},
    {0x0ACC, "DNAWaveWidth", Type::Coordinate},
    {0x0ACD, "DNAWaveOffset", Type::Coordinate},
    {0x0ACE, "DNAWaveHeight", Type::Coordinate},
    {0x0ACF, "GproteinUpperHeight", Type::Hex},
    {0x0B00, "TextFrame", Type::Rectangle},
    {0x0B01, "GroupFrame", Type::Rectangle},
    {0x0B02, "Valence", Type::Int16},
    {0x0B80, "GeometricFeature", Type::Int8,
     "0=Undefined;1=PointFromPointPointDistance;2=PointFromPointPointPercentage;3="
     "PointFromPointNormalDistance;4=LineFromPoints;5=PlaneFromPoints;6=PlaneFromPointLine;7="
     "CentroidFromPoints;8=NormalFromPointPlane"},
    {0x0B81, "RelationValue", Type::Float64},
    {0x0B82, "BasisObjects", Type::ObjectIdArray},
    {0x0B83, "ConstraintType", Type::Int8, "0=Undefined;1=Distance;2=Angle;3=ExclusionSphere"},
    {0x0B84, "ConstraintMin", Type::Float64},
    {0x0B85, "ConstraintMax", Type::Float64},
    {0x0B86, "IgnoreUnconnectedAtoms", Type::BooleanImplied},
    {0x0B87, "DihedralIsChiral", Type::BooleanImplied},
    {0x0B88, "PointIsDirected", Type::BooleanImplied},
    {0x0BB0, "ChemicalPropertyType", Type::UInt32, "0=Unspecified;1=ChemicalName"},
    {0x0BB1, "ChemicalPropertyDisplayID", Type::UInt32},
    {0x0BB2, "ChemicalPropertyIsActive", Type::BooleanImplied},
    {0x0BB3, nullptr, Type::Hex},
    {0x0BB4, "ChemPropName", Type::String},
    {0x0BB5, "ChemPropFormula", Type::String},
    {0x0BB6, "ChemPropExactMass", Type::String},
    {0x0BB7, "ChemPropMolWt", Type::String},
    {0x0BB8, "ChemPropMOverZ", Type::String},
    {0x0BB9, "ChemPropAnalysis", Type::String},
    {0x0BBA, "ChemPropBoilingPt", Type::String},
    {0x0BBB, "ChemPropMeltingPt", Type::String},
    {0x0BBC, "ChemPropCritTemp", Type::String},
    {0x0BBD, "ChemPropCritPres", Type::String},
    {0x0BBE, "ChemPropCritVol", Type::String},
    {0x0BBF, "ChemPropGibbs", Type::String},
    {0x0BC0, "ChemPropLogP", Type::String},
    {0x0BC1, "ChemPropMR", Type::String},
    {0x0BC2, "ChemPropHenry", Type::String},
    {0x0BC3, "ChemPropEForm", Type::String},
    {0x0BC4, "ChemProptPSA", Type::String},
    {0x0BC5, "ChemPropCLogP", Type::String},
    {0x0BC6, "ChemPropCMR", Type::String},
    {0x0BC7, "ChemPropLogS", Type::String},
    {0x0BC8, "ChemPropPKa", Type::String},
    {0x0BC9, "ChemPropID", Type::String},
    {0x0BCA, "ChemPropFragmentLabel", Type::String},
    {0x0BCB, nullptr, Type::Hex},
    {0x0BCC, "ChemicallySignificant", Type::Hex},
    {0x0BCD, "ExternalBonds", Type::Hex},
    {0x0C00, "ReactionStepAtomMap", Type::ObjectIdArray},
    {0x0C01, "ReactionStepReactants", Type::ObjectIdArray},
    {0x0C02, "ReactionStepProducts", Type::ObjectIdArray},
    {0x0C03, "ReactionStepPlusses", Type::ObjectIdArray},
    {0x0C04, "ReactionStepArrows", Type::ObjectIdArray},
    {0x0C05, "ReactionStepObjectsAboveArrow", Type::ObjectIdArray},
    {0x0C06, "ReactionStepObjectsBelowArrow", Type::ObjectIdArray},
    {0x0C07, "ReactionStepAtomMapManual", Type::ObjectIdArray},
    {0x0C08, "ReactionStepAtomMapAuto", Type::ObjectIdArray},
    {0x0C09, "RxnAutonumberStyle", Type::Int16, "bitmask: 0x0002=Alpha;0x0001=Arabic;0x0000=Roman"},
    {0x0C0A, "RxnAutonumberConditions", Type::Boolean},
    {0x0C0B, "RxnAutonumberStart", Type::Int16},
    {0x0C0C, "RxnAutonumberFormat", Type::String},
    {0x0D00, "TagType", Type::Int16, "0=Unknown;1=Double;2=Long;3=String"},
    {0x0D03, "Tracking", Type::Boolean},
    {0x0D04, "Persistent", Type::Boolean},
    {0x0D05, "Value", Type::TagValue},
    {0x0D06, "PositioningType", Type::Int8, "0=auto;1=angle;2=offset;3=absolute"},
    {0x0D07, "PositioningAngle", Type::Int32},
    {0x0D08, "PositioningOffset", Type::Point2D},
    {0x0E00, "SequenceIdentifier", Type::String},
    {0x0F00, "CrossReferenceContainer", Type::String},
    {0x0F01, "CrossReferenceDocument", Type::String},
    {0x0F02, "CrossReferenceIdentifier", Type::String},
    {0x0F03, "CrossReferenceSequence", Type::String},
    {0x1000, "PaneHeight", Type::Coordinate},
    {0x1001, "NumRows", Type::Int16},
    {0x1002, "NumColumns", Type::Int16},
    {0x1100, "Integral", Type::Boolean},
    {0x1200, "SGDataType", Type::Int16},
    {0x1201, "SGPropertyType", Type::Int16},
    {0x1202, "SGDataValue", Type::Hex},
    {0x1203, "ComponentIsReactant", Type::Boolean},
    {0x1204, "ComponentIsHeader", Type::Boolean},
    {0x1205, "IsHidden", Type::Boolean},
    {0x1206, "IsReadOnly", Type::Boolean},
    {0x1207, "IsEdited", Type::Boolean},
    {0x1208, "ComponentReferenceID", Type::Int16},
    {0x1300, "NumberBasePairs", Type::Int16},
    {0x1301, "MarkerStart", Type::Int16},
    {0x1302, "MarkerOffset", Type::Coordinate},
    {0x1303, "MarkerAngle", Type::Coordinate},
    {0x1304, "RegionStart", Type::Int16},
    {0x1305, "RegionEnd", Type::Int16},
    {0x1306, "RegionOffset", Type::Coordinate},
    {0x1307, "RingRadius", Type::Coordinate},
    {0x1400, "RLogicGroup", Type::String},
    {0x1401, "RLogicOccurrence", Type::String},
    {0x1402, "RLogicRestH", Type::Boolean},
    {0x1403, "RLogicIfThenGroup", Type::String},
    {0x1500, "Keyword", Type::String},
    {0x1501, "Content", Type::String},
    {0x1600, "Rule", Type::Int32},
    {0x1601, "Type", Type::Int32},
    {0x1602, nullptr, Type::String},
    {0x1FF0, "SplitterPositions", Type::ObjectIdArray},
    {0x1FF1, "PageDefinition", Type::Int8,
     "0=Undefined;1=Center;2=TL4;3=IDTerm;4=FlushLeft;5=FlushRight;6=Reaction1;7=Reaction2;8=MulticolumnTL4;"
     "9=MulticolumnNonTL4;10=UserDefined"},
};

// One row of the object and charset tables, a 16-bit code with its CDXML name. The code member
// must be called key because findRow's comparator reads row.key, and indexByName reads row.name.
struct NamedCode {
    // The search key: every table of these rows must be in ascending key order, or findRow's
    // binary search misses rows.
    std::uint16_t key;
    // Points at a string literal, so the views stored in a name index stay valid for the whole
    // run; indexByName skips a null name.
    const char* name;
};

// Object element names in ascending key order, as findRow requires; objectTagNamed matches names
// byte for byte, so "CDXML" and "page" must be spelled with exactly this case.
constexpr NamedCode objectTable[] = {
    {0x8000, "CDXML"},
    {0x8001, "page"},
    {0x8002, "group"},
    {0x8003, "fragment"},
    {0x8004, "n"},
    {0x8005, "b"},
    {0x8006, "t"},
    {0x8007, "graphic"},
    {0x8008, "curve"},
    {0x8009, "embeddedobject"},
    {0x800A, "altgroup"},
    {0x800B, "templategrid"},
    {0x800C, "regnum"},
    {0x800D, "scheme"},
    {0x800E, "step"},
    {0x800F, "objectdefinition"},
    {0x8010, "spectrum"},
    {0x8011, "objecttag"},
    {0x8013, "sequence"},
    {0x8014, "crossreference"},
    {0x8015, "splitter"},
    {0x8016, "table"},
    {0x8017, "bracketedgroup"},
    {0x8018, "bracketattachment"},
    {0x8019, "crossingbond"},
    {0x801A, "border"},
    {0x801B, "geometry"},
    {0x801C, "constraint"},
    {0x801D, "tlcplate"},
    {0x801E, "tlclane"},
    {0x801F, "tlcspot"},
    {0x8020, "chemicalproperty"},
    {0x8021, "arrow"},
    {0x8022, "stoichiometrygrid"},
    {0x8023, "sgcomponent"},
    {0x8024, "sgdatum"},
    {0x8025, "bioshape"},
    {0x8026, "plasmidmap"},
    {0x8027, "plasmidmarker"},
    {0x8028, "plasmidregion"},
    {0x8029, "rlogic"},
    {0x802A, "rlogicitem"},
    {0x802B, "annotation"},
    {0x802C, "gepplate"},
    {0x802D, "gepband"},
    {0x802E, "marker"},
    {0x802F, "geplane"},
    {0x8030, "DocumentProperties"},
    {0x8031, "Property"},
    {0x8032, "ColoredMolecularArea"},
};

// Character set names in ascending code order; code 0 is a real row, so charsetCode cannot use 0
// to mean "not found" and returns -1 instead.
constexpr NamedCode charsetTable[] = {
    {0, "Unknown"},
    {37, "EBCDICOEM"},
    {437, "MSDOSUS"},
    {500, "EBCDIC500V1"},
    {708, "ASMO-708"},
    {709, "ArabicASMO449P"},
    {710, "ArabicTransparent"},
    {720, "DOS-720"},
    {737, "Greek437G"},
    {775, "cp775"},
    {850, "windows-850"},
    {852, "ibm852"},
    {855, "cp855"},
    {857, "cp857"},
    {860, "cp860"},
    {861, "cp861"},
    {862, "DOS-862"},
    {863, "cp863"},
    {864, "cp864"},
    {865, "cp865"},
    {866, "cp866"},
    {869, "cp869"},
    {874, "windows-874"},
    {875, "EBCDIC"},
    {932, "shift_jis"},
    {936, "gb2312"},
    {949, "ks_c_5601-1987"},
    {950, "big5"},
    {1200, "iso-10646"},
    {1250, "windows-1250"},
    {1251, "windows-1251"},
    {1252, "iso-8859-1"},
    {1253, "iso-8859-7"},
    {1254, "iso-8859-9"},
    {1255, "windows-1255"},
    {1256, "windows-1256"},
    {1257, "windows-1257"},
    {1258, "windows-1258"},
    {1361, "windows-1361"},
    {10000, "x-mac-roman"},
    {10001, "x-mac-japanese"},
    {10002, "x-mac-tradchinese"},
    {10003, "x-mac-korean"},
    {10004, "x-mac-arabic"},
    {10005, "x-mac-hebrew"},
    {10006, "x-mac-greek"},
    {10007, "x-mac-cyrillic"},
    {10008, "x-mac-reserved"},
    {10009, "x-mac-devanagari"},
    {10010, "x-mac-gurmukhi"},
    {10011, "x-mac-gujarati"},
    {10012, "x-mac-oriya"},
    {10013, "x-mac-nengali"},
    {10014, "x-mac-tamil"},
    {10015, "x-mac-telugu"},
    {10016, "x-mac-kannada"},
    {10017, "x-mac-Malayalam"},
    {10018, "x-mac-sinhalese"},
    {10019, "x-mac-burmese"},
    {10020, "x-mac-khmer"},
    {10021, "x-mac-thai"},
    {10022, "x-mac-lao"},
    {10023, "x-mac-georgian"},
    {10024, "x-mac-armenian"},
    {10025, "x-mac-simpChinese"},
    {10026, "x-mac-tibetan"},
    {10027, "x-mac-mongolian"},
    {10028, "x-mac-ethiopic"},
    {10029, "x-mac-ce"},
    {10030, "x-mac-vietnamese"},
    {10031, "x-mac-extArabic"},
    {10032, "x-mac-uninterpreted"},
    {10033, "x-mac-symbol"},
    {10034, "x-mac-dingbats"},
    {10035, "x-mac-croatian"},
    {10036, "x-mac-romanian"},
    {10037, "x-mac-celtic"},
    {10038, "x-mac-gaelic"},
    {10039, "x-mac-keyboard-glyphs"},
    {10079, "x-mac-icelandic"},
    {10081, "x-mac-turkish"},
    {65001, "utf-8"},
};

// "1=Name;0x0002=Other;-1(0xFFFF)=any", optionally after "bitmask:".
Enumeration parseEnumeration(QByteArrayView text)
{
    // The bitmask flag stays false unless the text begins with the exact marker; CurveType's list
    // has no marker and so parses as plain values.
    Enumeration out;
    if (text.startsWith("bitmask:")) {
        out.bitmask = true;
        // Drops exactly the eight bytes of "bitmask:"; the space that usually follows is removed
        // later by trimmed().
        text = text.sliced(8);
    }
    // Each ';'-separated piece is one number=name pair; an empty or malformed piece is dropped by
    // the check below rather than ending the parse, so the good pieces around it are still kept.
    for (const QByteArray& entry : text.toByteArray().split(';')) {
        // Only the first '=' counts, so a name may itself contain '=' without breaking the split.
        const qsizetype equals = entry.indexOf('=');
        // If there is no '=' then equals is -1; whatever left() returns in that case, the equals >
        // 0 test below rejects the piece.
        QByteArray value = entry.left(equals).trimmed();
        // Drops a parenthesised note after the number: "-1(0xFFFF)" reads as -1, not as 0xFFFF, so
        // the "any" entry of Order is stored as -1.
        if (const qsizetype paren = value.indexOf('('); paren >= 0)
            value.truncate(paren);
        // ok stays false when the text is not a whole number, for example "abc=x", and such a
        // piece is skipped.
        bool ok = false;
        // A "0x" prefix selects base 16 on the rest, so "0x0400" gives 1024; any other text is
        // read in base 10, which also takes a leading minus as in "-1=Right".
        const qint64 number =
            value.startsWith("0x") ? value.mid(2).toLongLong(&ok, 16) : value.toLongLong(&ok);
        // Keeps the piece only if the number parsed and '=' is not the first byte, then appends
        // the number with the trimmed text after '='. Entries stay in text order, and a repeated
        // number is kept twice: DoublePosition lists both 256 and 0 as Center.
        if (ok && equals > 0)
            out.entries.emplace_back(number, entry.mid(equals + 1).trimmed());
    }
    // A text with no usable piece gives an Enumeration with no entries, not an error.
    return out;
}

// The row of `key` in a table sorted by its first member.
template <typename Row, std::size_t n> const Row* findRow(const Row (&table)[n], std::uint16_t key)
{
    // The array size n is deduced from the array type, so the search covers the whole table; the
    // comparator orders rows by key, which only works if the table is sorted by key.
    const Row* it =
        std::lower_bound(table, table + n, key, [](const Row& row, std::uint16_t k) { return row.key < k; });
    // lower_bound returns the first row whose key is not below the searched key; that row is a hit
    // only if its key is equal. For example 1252 finds "iso-8859-1", while 1 lands on row 437 and
    // gives nullptr.
    return it != table + n && it->key == key ? it : nullptr;
}

// Row indexes sorted by CDXML name, for the rows `named` accepts.
using NameIndex = std::vector<std::pair<QByteArrayView, int>>;

// Rows are indexed by position, not copied, so a result can be turned back into a pointer into the
// constant table.
template <typename Row, std::size_t n, typename Accept>
NameIndex indexByName(const Row (&table)[n], Accept named)
{
    // Holds views of the table's literals paired with row positions; it stays valid because the
    // tables are constexpr arrays that live for the whole program.
    NameIndex index;
    // Skips rows with a null name, such as property 0x0508, so those rows can only be reached by
    // tag; the filter can remove further rows.
    for (int i = 0; i < int(n); ++i)
        if (table[i].name && named(table[i]))
            index.emplace_back(QByteArrayView(table[i].name), i);
    // Pairs sort by name first and by row position second; find's binary search depends on this
    // order, and if a name appeared twice, the lower row would sort first and win.
    std::sort(index.begin(), index.end());
    // Returned by value and stored in a static by each caller, so each index is built once.
    return index;
}

// The row index of `name`, or -1.
int find(const NameIndex& index, QByteArrayView name)
{
    // Binary search on the name alone; QByteArrayView compares bytes, so the match is
    // case-sensitive.
    const auto it = std::lower_bound(index.begin(), index.end(), name,
                                     [](const auto& entry, QByteArrayView n) { return entry.first < n; });
    // A hit needs the exact name; a prefix such as "Displa" finds nothing and gives -1.
    return it != index.end() && it->first == name ? it->second : -1;
}

// True for every type except the five cases below; propertyNamed indexes only rows for which this
// is true.
bool isAttributeForm(Type type)
{
    // Any type not listed, including types added to the enum later, falls to the default and
    // counts as attribute form.
    switch (type) {
    case Type::FontStyle:
    case Type::FontTable:
    case Type::ColorTable:
    case Type::Represents:
    case Type::Text:
        // FontStyle, FontTable, ColorTable, Represents and Text rows are left out of the name
        // index, so the names "Label", "Caption", "fonttable", "colortable" and "represent" give
        // nullptr from propertyNamed, though propertyInfo still finds these rows by tag.
        return false;
    default:
        return true;
    }
}

} // namespace

// Returns a pointer into the constant property table, or nullptr when the tag has no row.
const PropertyInfo* propertyInfo(std::uint16_t tag)
{
    // PropertyInfo names its key member tag rather than key, so findRow cannot serve here and the
    // same binary search is written inline; propertyTable must stay sorted by tag.
    const auto it = std::lower_bound(std::begin(propertyTable), std::end(propertyTable), tag,
                                     [](const PropertyInfo& info, std::uint16_t t) { return info.tag < t; });
    // For example 0x0401 gives the LabelDisplay row, and 0x0007, which falls between 0x0006 and
    // 0x0008, gives nullptr.
    return it != std::end(propertyTable) && it->tag == tag ? it : nullptr;
}

// Returns the row whose CDXML name matches exactly, among named rows of attribute-form types only,
// or nullptr.
const PropertyInfo* propertyNamed(QByteArrayView name)
{
    // Built on the first call under the language's thread-safe static initialisation, then shared
    // by every later call; rows with a null name or a non-attribute type never enter it.
    static const NameIndex index =
        indexByName(propertyTable, [](const PropertyInfo& info) { return isAttributeForm(info.type); });
    const int row = find(index, name);
    // The row number goes back into propertyTable, so the pointer is valid for the program's
    // lifetime.
    return row < 0 ? nullptr : &propertyTable[row];
}

// Gives the parsed value list of a tag, or nullptr when its row carries no list or the tag has no
// row.
const Enumeration* enumeration(std::uint16_t tag)
{
    // An immediately invoked lambda fills the hash once, on the first call; after that it is const
    // and is only read.
    static const QHash<std::uint16_t, Enumeration> table = [] {
        QHash<std::uint16_t, Enumeration> out;
        // Only rows with a values text get an entry; for example LabelDisplay (0x0401) gets seven
        // entries, while Element (0x0402) has none, so its lookup gives nullptr.
        for (const PropertyInfo& info : propertyTable)
            if (info.values)
                out.insert(info.tag, parseEnumeration(info.values));
        return out;
    }();
    // constFind keeps the lookup from changing the const static hash.
    const auto it = table.constFind(tag);
    // The pointer refers to a value inside a hash that is never modified after it is built, so it
    // stays valid for later calls.
    return it == table.cend() ? nullptr : &*it;
}

// Returns the CDXML element name of an object tag, or nullptr when the tag is not in objectTable.
const char* objectName(std::uint16_t tag)
{
    // For example 0x8004 finds "n", while 0x8012, which falls between 0x8011 and 0x8013, finds no
    // row.
    const auto* row = findRow(objectTable, tag);
    return row ? row->name : nullptr;
}

// Inverse of objectName: the tag of a CDXML element name, or 0 when the name is unknown.
std::uint16_t objectTagNamed(QByteArrayView name)
{
    // Every object row is named and accepted, so the index covers the whole table.
    static const NameIndex index = indexByName(objectTable, [](const auto&) { return true; });
    const int row = find(index, name);
    // 0 works as the miss value because every object row has a key of 0x8000 or more.
    return row < 0 ? 0 : objectTable[row].key;
}

// Returns the name of a character set code, or nullptr; code 0 is a real row and gives "Unknown".
const char* charsetName(std::uint16_t code)
{
    // For example 10000 gives "x-mac-roman" and 65001 gives "utf-8".
    const auto* row = findRow(charsetTable, code);
    return row ? row->name : nullptr;
}

// Inverse of charsetName; returns int so that -1 can mean "unknown name" while every code from 0
// to 65001 stays representable.
int charsetCode(QByteArrayView name)
{
    // Built once on the first call and covers every charset row, since each has a name.
    static const NameIndex index = indexByName(charsetTable, [](const auto&) { return true; });
    const int row = find(index, name);
    // For example "utf-8" gives 65001 and "Unknown" gives 0; "UTF-8" gives -1 because the match is
    // case-sensitive.
    return row < 0 ? -1 : charsetTable[row].key;
}

} // namespace chem::cdx
