# The IUPAC InChI library (Debian: libinchi-dev).
find_path(InChI_INCLUDE_DIR inchi_api.h PATH_SUFFIXES inchi)
find_library(InChI_LIBRARY NAMES inchi)
if(NOT InChI_INCLUDE_DIR OR NOT InChI_LIBRARY)
  message(FATAL_ERROR "InChI library not found: install the Debian package libinchi-dev")
endif()
set(InChI_FOUND TRUE)
if(NOT TARGET InChI::InChI)
  add_library(InChI::InChI INTERFACE IMPORTED)
  set_target_properties(InChI::InChI PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${InChI_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${InChI_LIBRARY}")
endif()
