# Libraries from Debian's packages. The extension links them statically where their archives are
# position-independent, so that the installed module depends on as little as possible besides the
# interpreter and the C++ runtime, and --exclude-libs keeps their symbols out of its export table.
find_package(PkgConfig REQUIRED)

function(corvane_static_library var name)
  find_library(${var} NAMES lib${name}.a ${name} REQUIRED)
endfunction()

corvane_static_library(CORVANE_PCRE2_LIB pcre2-8)
corvane_static_library(CORVANE_UTF8PROC_LIB utf8proc)
corvane_static_library(CORVANE_YAML_LIB yaml)
find_path(CORVANE_PCRE2_INCLUDE pcre2.h REQUIRED)
find_path(CORVANE_UTF8PROC_INCLUDE utf8proc.h REQUIRED)
find_path(CORVANE_YAML_INCLUDE yaml.h REQUIRED)
# The readers: RapidJSON (header-only), libyaml (above, also the YAML writer) and toml++. toml++
# is used as Debian builds it: the one shared library the module loads.
find_library(CORVANE_TOMLPP_LIB NAMES tomlplusplus REQUIRED)
find_path(CORVANE_RAPIDJSON_INCLUDE rapidjson/reader.h REQUIRED)
find_path(CORVANE_TOMLPP_INCLUDE toml++/toml.h REQUIRED)

add_library(corvane_deps INTERFACE)
add_library(corvane::deps ALIAS corvane_deps)
target_include_directories(corvane_deps SYSTEM INTERFACE ${CORVANE_PCRE2_INCLUDE} ${CORVANE_UTF8PROC_INCLUDE}
                           ${CORVANE_YAML_INCLUDE} ${CORVANE_RAPIDJSON_INCLUDE}
                           ${CORVANE_TOMLPP_INCLUDE})
# PCRE2_STATIC / UTF8PROC_STATIC / YAML_DECLARE_STATIC: the headers must not ask for dllimport-style
# declarations. TOML_*: toml++'s declarations for its shared library.
target_compile_definitions(corvane_deps INTERFACE PCRE2_CODE_UNIT_WIDTH=8 PCRE2_STATIC UTF8PROC_STATIC
                           YAML_DECLARE_STATIC TOML_HEADER_ONLY=0 TOML_SHARED_LIB=1)
target_link_libraries(corvane_deps INTERFACE ${CORVANE_PCRE2_LIB} ${CORVANE_UTF8PROC_LIB} ${CORVANE_YAML_LIB}
                      ${CORVANE_TOMLPP_LIB})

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
