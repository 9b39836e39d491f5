#pragma once

// Files of the shared folder beside the clone (molecules, ChemDraw peer files). Tests that need them skip, saying
// so, when the folder is missing, and insist on a non-empty list when it is there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Path of a file or folder under the shared folder; nullopt when it does not exist.
inline std::optional<std::filesystem::path> sharedPath(const std::string& relative)
{
    const std::filesystem::path path = std::filesystem::path(VORLANE_SHARED_DIR) / relative;
    if (!std::filesystem::exists(path))
        return std::nullopt;
    return path;
}

// One molecule of the shared drug set: SMILES and id.
struct SharedMolecule {
    std::string smiles;
    std::string name;
};

// The molecules of data/drugs-1000.smi; nullopt when the shared folder is missing.
inline std::optional<std::vector<SharedMolecule>> sharedDrugs()
{
    const auto path = sharedPath("data/drugs-1000.smi");
    if (!path)
        return std::nullopt;
    std::vector<SharedMolecule> out;
    std::ifstream file(*path);
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        SharedMolecule molecule;
        if (words >> molecule.smiles) {
            words >> molecule.name;
            out.push_back(molecule);
        }
    }
    return out;
}

// Declares `name` as the drug list, or skips the test when the shared folder is missing.
#define SHARED_DRUGS_OR_SKIP(name)                                                                               \
    const auto name##Loaded = sharedDrugs();                                                                     \
    if (!name##Loaded)                                                                                           \
        GTEST_SKIP() << "needs ../shared/data/drugs-1000.smi beside the clone";                                \
    ASSERT_FALSE(name##Loaded->empty()) << "drugs-1000.smi holds no molecule";                                  \
    const std::vector<SharedMolecule>& name = *name##Loaded
