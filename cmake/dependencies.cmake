# Libraries from Debian's -dev packages (scripts/install-deps.sh installs them).
#
# By default libyaml, PCRE2 (8-bit) and utf8proc are linked from their static archives and toml++
# and RapidJSON are used header-only, so that the module depends at run time on the C and C++
# runtimes alone and a wheel built here runs on any manylinux system; --exclude-libs (CMakeLists.txt)
# keeps the archives' symbols out of the module's export table. CORVANE_STATIC_DEPS=OFF links the
# three libraries' shared objects instead, for a system package that shares them with the rest of
# the distribution.
option(CORVANE_STATIC_DEPS "Link libyaml, PCRE2 and utf8proc from their static archives" ON)

# Each kind of library has its own cache entry, so that switching the option finds the other kind.
function(corvane_find_library var name)
  if(CORVANE_STATIC_DEPS)
    find_library(${var}_STATIC NAMES lib${name}.a)
    if(NOT ${var}_STATIC)
      message(FATAL_ERROR "lib${name}.a not found: install the library's -dev package (scripts/install-deps.sh), "
                          "or configure with -DCORVANE_STATIC_DEPS=OFF to link its shared library")
    endif()
    set(${var} ${${var}_STATIC} PARENT_SCOPE)
  else()
    find_library(${var}_SHARED NAMES ${name} REQUIRED)
    set(${var} ${${var}_SHARED} PARENT_SCOPE)
  endif()
endfunction()

corvane_find_library(CORVANE_PCRE2_LIB pcre2-8)
corvane_find_library(CORVANE_UTF8PROC_LIB utf8proc)
corvane_find_library(CORVANE_YAML_LIB yaml)
find_path(CORVANE_PCRE2_INCLUDE pcre2.h REQUIRED)
find_path(CORVANE_UTF8PROC_INCLUDE utf8proc.h REQUIRED)
find_path(CORVANE_YAML_INCLUDE yaml.h REQUIRED)
find_path(CORVANE_RAPIDJSON_INCLUDE rapidjson/reader.h REQUIRED)
# Debian also ships toml++ as a shared library; its headers hold the whole implementation, which is
# compiled into the one file that reads TOML instead, from a copy that reads in linear time.
find_path(CORVANE_TOMLPP_INCLUDE toml++/impl/parser.inl REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/toml_linear.cmake)

add_library(corvane_deps INTERFACE)
add_library(corvane::deps ALIAS corvane_deps)
target_include_directories(corvane_deps SYSTEM INTERFACE ${CORVANE_PCRE2_INCLUDE} ${CORVANE_UTF8PROC_INCLUDE}
                           ${CORVANE_YAML_INCLUDE} ${CORVANE_RAPIDJSON_INCLUDE} ${CORVANE_TOMLPP_LINEAR_INCLUDE})
target_compile_definitions(corvane_deps INTERFACE PCRE2_CODE_UNIT_WIDTH=8 TOML_HEADER_ONLY=1)
if(CORVANE_STATIC_DEPS)
  # The headers must not declare their functions as imported from a shared library.
  target_compile_definitions(corvane_deps INTERFACE PCRE2_STATIC UTF8PROC_STATIC YAML_DECLARE_STATIC)
endif()
target_link_libraries(corvane_deps INTERFACE ${CORVANE_PCRE2_LIB} ${CORVANE_UTF8PROC_LIB} ${CORVANE_YAML_LIB})

# Test-only helpers: the writers' tests read their output back with real readers of each format.
# For YAML that is libfyaml's document API, a reader independent of the libyaml the module uses
# both to write and to read; JSON and TOML use the readers the core links.
add_library(corvane_test_deps INTERFACE)
add_library(corvane::test_deps ALIAS corvane_test_deps)
if(CORVANE_BUILD_TESTS)
  find_library(CORVANE_FYAML_LIB NAMES libfyaml.so fyaml REQUIRED)
  find_path(CORVANE_FYAML_INCLUDE libfyaml.h REQUIRED)
  target_include_directories(corvane_test_deps SYSTEM INTERFACE ${CORVANE_FYAML_INCLUDE})
  target_link_libraries(corvane_test_deps INTERFACE ${CORVANE_FYAML_LIB})
endif()
