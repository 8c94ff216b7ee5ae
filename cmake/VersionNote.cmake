# SPDX-License-Identifier: GPL-3.0-or-later
# Stamps a file version (four 16-bit parts) into a target as an ELF note, which the
# file-version routines read back the same way they read a PE version resource.
function(velmoria_version_note target major minor build revision)
  set(VN_MAJOR ${major})
  set(VN_MINOR ${minor})
  set(VN_BUILD ${build})
  set(VN_REVISION ${revision})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.c)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_note.c.in ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()
