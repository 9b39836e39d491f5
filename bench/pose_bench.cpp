// Time of chem::pose3D for a drawn 50-atom drug (ritonavir, all atoms posed): vorlane_pose_bench [repeats]

#include "chem/formats.h"
#include "chem/pose3d.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

int main(int argc, char** argv)
{
    // A non-numeric or zero argument gives 0 from atoi, which max raises to 1.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const auto drawing = chem::fromSmiles("CC(C)c1nc(CN(C)C(=O)N[C@@H](C(C)C)C(=O)N[C@@H](Cc2ccccc2)C[C@H](O)"
                                          "[C@H](Cc2ccccc2)NC(=O)OCc2cncs2)cs1");
    // Both a failed parse and any other atom count end the run with 1, because the output line
    // reports 50 atoms.
    if (!drawing || drawing->atoms.size() != 50) {
        std::fprintf(stderr, "the benchmark drawing does not have 50 atoms\n");
        return 1;
    }
    std::vector<int> atoms(drawing->atoms.size());
    // Indices 0 to 49, so every atom is posed.
    std::iota(atoms.begin(), atoms.end(), 0);

    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        // Only the pose3D call is timed; the result is checked after the time is recorded.
        const auto start = std::chrono::steady_clock::now();
        const auto pose = chem::pose3D(*drawing, atoms);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!pose) {
            std::fprintf(stderr, "no pose\n");
            return 1;
        }
    }
    // After sorting, the minimum is at the front and the median is at size/2; for an even count
    // this is the upper middle value, for example ms[10] of 20 runs.
    std::sort(ms.begin(), ms.end());
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
    std::printf("pose3D, 50 atoms: median %.1f ms, min %.1f ms, mean %.1f ms over %d runs\n",
                ms[ms.size() / 2], ms.front(), mean, repeats);
    return 0;
}
