include_guard(GLOBAL)

# What a first build needs, said with the package that gives it, where
# CMake alone would say only that something is missing.
set(TELMCKSUM_PACKAGES_HINT
    "Debian and Ubuntu: apt-get install cmake ninja-build make g++ libgtest-dev python3; Fedora: dnf install cmake ninja-build make gcc-c++ gtest-devel python3; Arch: pacman -S cmake ninja make gcc gtest python; macOS: brew install cmake ninja googletest python")

# Before project(): the generator's build program. A Ninja generator
# without ninja on the PATH fails at once, naming the package.
function(telmcksum_check_build_program)
  if(NOT CMAKE_GENERATOR MATCHES "^Ninja" OR CMAKE_MAKE_PROGRAM)
    return()
  endif()
  find_program(TELMCKSUM_NINJA NAMES ninja ninja-build)
  if(NOT TELMCKSUM_NINJA)
    message(FATAL_ERROR
      "The ${CMAKE_GENERATOR} generator needs ninja, which is not on the PATH: install the "
      "package ninja-build (Debian, Ubuntu, Fedora; ninja on Arch and Homebrew), or build "
      "with make (the Makefile in the source folder). All that a build needs: "
      "${TELMCKSUM_PACKAGES_HINT}.")
  endif()
  set(CMAKE_MAKE_PROGRAM ${TELMCKSUM_NINJA} CACHE FILEPATH "The build program" FORCE)
endfunction()

# After project(... LANGUAGES NONE): a C++ compiler that knows C++20, or a
# sentence naming one.
macro(telmcksum_enable_cxx20)
  if(NOT CMAKE_CXX_COMPILER AND NOT DEFINED ENV{CXX})
    include(CheckLanguage)
    check_language(CXX)
    if(NOT CMAKE_CXX_COMPILER)
      message(FATAL_ERROR
        "No C++ compiler found: install g++ 10 or later (package g++ on Debian and Ubuntu, "
        "gcc-c++ on Fedora, gcc on Arch) or clang 10 or later, or name one with "
        "-DCMAKE_CXX_COMPILER=... All that a build needs: ${TELMCKSUM_PACKAGES_HINT}.")
    endif()
  endif()
  # A compiler named by a toolchain file or preset (a cross compiler, clang++).
  if(CMAKE_CXX_COMPILER AND NOT IS_ABSOLUTE "${CMAKE_CXX_COMPILER}")
    find_program(TELMCKSUM_NAMED_CXX NAMES ${CMAKE_CXX_COMPILER} NO_CACHE)
    if(NOT TELMCKSUM_NAMED_CXX)
      if(CMAKE_CXX_COMPILER MATCHES "^(.*)-g\\+\\+(-posix)?$")
        set(package "g++-${CMAKE_MATCH_1}")
        string(REPLACE "_" "-" package "${package}")
        if(package MATCHES "mingw32")
          set(package g++-mingw-w64-x86-64-posix)
        endif()
      elseif(CMAKE_CXX_COMPILER MATCHES "^clang")
        set(package clang)
      else()
        set(package "the one that holds ${CMAKE_CXX_COMPILER}")
      endif()
      message(FATAL_ERROR "The compiler ${CMAKE_CXX_COMPILER} is not on the PATH: install the "
                          "package ${package} (apt-get install ${package} on Debian and Ubuntu).")
    endif()
  endif()
  enable_language(CXX)
  if(NOT "cxx_std_20" IN_LIST CMAKE_CXX_COMPILE_FEATURES)
    message(FATAL_ERROR
      "${CMAKE_CXX_COMPILER} (${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}) does not "
      "compile C++20: install g++ 10 or later (package g++) or clang 10 or later, and give it "
      "with -DCMAKE_CXX_COMPILER=... in a new build folder.")
  endif()
endmacro()
