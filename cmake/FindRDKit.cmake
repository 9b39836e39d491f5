# RDKit ships no CMake configuration on Debian: find its headers and libraries one by one.
set(_rdkit_libs
  Depictor FileParsers SmilesParse SubstructMatch Descriptors PartialCharges
  MolTransforms ChemTransforms CIPLabeler DistGeomHelpers DistGeometry ForceFieldHelpers
  ForceField Optimizer Alignment EigenSolvers ChemReactions GraphMol
  RDGeometryLib DataStructs RDGeneral)

find_path(RDKit_INCLUDE_DIR GraphMol/ROMol.h PATH_SUFFIXES rdkit)
if(NOT RDKit_INCLUDE_DIR)
  message(FATAL_ERROR "RDKit headers not found: install the Debian package librdkit-dev")
endif()

set(RDKit_LIBRARIES)
foreach(lib ${_rdkit_libs})
  find_library(RDKit_${lib}_LIBRARY NAMES RDKit${lib})
  if(NOT RDKit_${lib}_LIBRARY)
    message(FATAL_ERROR "RDKit library RDKit${lib} not found: install the Debian package librdkit-dev")
  endif()
  list(APPEND RDKit_LIBRARIES ${RDKit_${lib}_LIBRARY})
endforeach()

# CoordGen, the second 2D layout engine: RDKit's CoordGen.h is a header template over the coordgen library.
find_path(CoordGen_INCLUDE_DIR coordgen/sketcherMinimizer.h)
find_library(CoordGen_LIBRARY NAMES coordgen)
if(NOT CoordGen_INCLUDE_DIR OR NOT CoordGen_LIBRARY)
  message(FATAL_ERROR "CoordGen not found: install the Debian package libcoordgen-dev")
endif()
list(APPEND RDKit_LIBRARIES ${CoordGen_LIBRARY})

set(RDKit_FOUND TRUE)
if(NOT TARGET RDKit::RDKit)
  add_library(RDKit::RDKit INTERFACE IMPORTED)
  set_target_properties(RDKit::RDKit PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${RDKit_INCLUDE_DIR};${CoordGen_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${RDKit_LIBRARIES}")
endif()
