// Scans the limits of the InChI library on one atom of every element, each case in a child process so that a
// crash is a result. For each charge and hydrogen count it writes the InChI of the atom (bonded to
// `neighbours` methyl carbons), takes its key and reads it back, and it reads the InChI text of the same
// atom. Prints one line per case that crashed: element, charge, hydrogens, neighbours and the step ("write"
// or "read") with its signal. Run it under Electric Fence so that a read or write past a heap block crashes
// too:
//   EF_ALIGNMENT=1 LD_PRELOAD=libefence.so.0 inchi_limits [max charge] [charge step] [max hydrogens]
//   [neighbours] [first element] [last element]

#include <inchi_api.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const symbols[] = {
    "",   "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",
    "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As",
    "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn",
    "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho",
    "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po",
    "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md",
    "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};

// Runs `step` in a child process; the signal that ended it, or 0.
template <class Step> int crashSignal(Step step)
{
    const pid_t child = fork();
    if (child == 0) {
        step();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Writes the InChI of the atom and its methyl neighbours, takes its key and reads it back.
void writeAtom(const char* symbol, int charge, int hydrogens, int neighbours)
{
    std::vector<inchi_Atom> atoms(1 + neighbours);
    std::snprintf(atoms[0].elname, ATOM_EL_LEN, "%s", symbol);
    atoms[0].charge = static_cast<S_CHAR>(charge);
    atoms[0].num_iso_H[0] = static_cast<S_CHAR>(hydrogens);
    for (int i = 1; i <= neighbours; ++i) {
        std::snprintf(atoms[i].elname, ATOM_EL_LEN, "C");
        atoms[i].num_iso_H[0] = 3;
        atoms[0].neighbor[atoms[0].num_bonds] = static_cast<AT_NUM>(i);
        atoms[0].bond_type[atoms[0].num_bonds++] = INCHI_BOND_TYPE_SINGLE;
    }
    char options[] = "";
    inchi_Input input{};
    input.atom = atoms.data();
    input.num_atoms = static_cast<AT_NUM>(atoms.size());
    input.szOptions = options;
    inchi_Output output{};
    const int status = GetStdINCHI(&input, &output);
    if ((status == inchi_Ret_OKAY || status == inchi_Ret_WARNING) && output.szInChI) {
        char key[32] = {}, extra1[72] = {}, extra2[72] = {};
        GetINCHIKeyFromINCHI(output.szInChI, 0, 0, key, extra1, extra2);
        inchi_InputINCHI request{output.szInChI, options};
        inchi_OutputStruct structure{};
        GetStructFromINCHI(&request, &structure);
        FreeStructFromINCHI(&structure);
    }
    FreeStdINCHI(&output);
}

// InChI text of the atom bonded to `neighbours` methyl carbons, numbered first; "" where none can be written.
std::string atomText(int z, int charge, int hydrogens, int neighbours)
{
    const std::string symbol = symbols[z];
    const auto count = [](int n) { return n == 1 ? std::string() : std::to_string(n); };
    if (z == 1 && neighbours > 0)
        return {};
    std::string formula;
    const int carbons = neighbours + (z == 6 ? 1 : 0);
    const int allHydrogens = hydrogens + 3 * neighbours + (z == 1 ? 1 : 0);
    if (carbons > 0) {
        formula = "C" + count(carbons) + (allHydrogens > 0 ? "H" + count(allHydrogens) : "") +
                  (z == 6 ? "" : symbol);
    } else {
        const std::string h = allHydrogens > 0 ? "H" + count(allHydrogens) : "";
        formula = z == 1 ? h : symbol < std::string("H") ? symbol + h : h + symbol;
    }
    std::string text = "InChI=1S/" + formula;
    const int atom = neighbours + 1;
    if (neighbours == 1)
        text += "/c1-2";
    else if (neighbours == 2)
        text += "/c1-3-2";
    else if (neighbours > 2) {
        text += "/c1-" + std::to_string(atom) + "(2";
        for (int i = 3; i < neighbours; ++i)
            text += "," + std::to_string(i);
        text += ")" + std::to_string(neighbours);
    }
    std::string layer;
    if (neighbours > 0)
        layer = (neighbours == 1 ? "1" : "1-" + std::to_string(neighbours)) + "H3";
    if (hydrogens > 0)
        layer += (layer.empty() ? "" : ",") + std::to_string(atom) + "H" + count(hydrogens);
    if (!layer.empty())
        text += "/h" + layer;
    if (charge != 0)
        text += "/q" + std::string(charge > 0 ? "+" : "-") + std::to_string(std::abs(charge));
    return text;
}

// Reads an InChI text and takes its key.
void readText(const std::string& text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    char options[] = "";
    inchi_InputINCHI request{buffer.data(), options};
    inchi_OutputStruct structure{};
    GetStructFromINCHI(&request, &structure);
    FreeStructFromINCHI(&structure);
    char key[32] = {}, extra1[72] = {}, extra2[72] = {};
    GetINCHIKeyFromINCHI(buffer.data(), 0, 0, key, extra1, extra2);
}

} // namespace

int main(int argc, char** argv)
{
    const auto argument = [&](int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; };
    const int maxCharge = argument(1, 100);
    const int chargeStep = std::max(1, argument(2, 1));
    const int maxHydrogens = argument(3, 100);
    const int neighbours = argument(4, 0);
    const int first = argument(5, 1);
    const int last = argument(6, 118);
    for (int z = first; z <= last; ++z) {
        for (int charge = -maxCharge; charge <= maxCharge; charge += chargeStep) {
            for (int hydrogens = 0; hydrogens <= maxHydrogens; ++hydrogens) {
                const int written =
                    crashSignal([&] { writeAtom(symbols[z], charge, hydrogens, neighbours); });
                if (written)
                    std::printf("%s %d %d %d write %d\n", symbols[z], charge, hydrogens, neighbours, written);
                const std::string text = atomText(z, charge, hydrogens, neighbours);
                const int read = text.empty() ? 0 : crashSignal([&] { readText(text); });
                if (read)
                    std::printf("%s %d %d %d read %d %s\n", symbols[z], charge, hydrogens, neighbours, read,
                                text.c_str());
            }
        }
        std::fflush(stdout);
    }
}
