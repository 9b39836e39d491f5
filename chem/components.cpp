#include "chem/components.h"

namespace chem {

std::vector<int> atomComponents(const Document& drawing)
{
    const std::vector<std::vector<int>> table = drawing.bondsAt();
    std::vector<int> component(drawing.atoms.size(), -1);
    int count = 0;
    for (size_t start = 0; start < component.size(); ++start) {
        if (component[start] >= 0)
            continue;
        std::vector<int> stack = {int(start)};
        component[start] = count;
        while (!stack.empty()) {
            const int atom = stack.back();
            stack.pop_back();
            for (int next : neighborsVia(drawing, table, atom)) {
                if (component[next] < 0) {
                    component[next] = count;
                    stack.push_back(next);
                }
            }
        }
        ++count;
    }
    return component;
}

} // namespace chem
