# Native Linux builds link with lld where it is installed: the tests are many large
# executables (more so under the sanitizers), and with a warm compiler cache the
# default linker takes most of a build's time on a small machine. The output is the
# same program; a machine without lld links as before.
include(CheckLinkerFlag)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING)
  check_linker_flag(CXX "-fuse-ld=lld" RVD_HAVE_LLD)
  if(RVD_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
