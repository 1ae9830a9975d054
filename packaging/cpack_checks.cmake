# Read by cpack before it makes a package. Without dpkg-shlibdeps, cpack
# would quietly make a package that depends on nothing; stop instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(tool file dpkg-shlibdeps)
    find_program(VELK_TOOL_${tool} ${tool})
    if(NOT VELK_TOOL_${tool})
      message(FATAL_ERROR "cannot compute the package's dependencies: '${tool}' is missing "
        "(the packages file and dpkg-dev have it; scripts/install-deps.sh build installs them)")
    endif()
  endforeach()
endif()
