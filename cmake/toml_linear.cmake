# toml++ 3.3 keeps the tables it made implicitly (`[a.b]` makes `a`), the tables made by dotted keys
# and the arrays of tables in vectors, and searches them from the start at every header and dotted
# key that meets an existing table or array. Reading is then quadratic in their number: the
# module's own TOML of a large configuration has an array of members per pool, and a text of
# `[[x]]` / `[[x.y]]` headers under any key takes minutes at 16 MB. The three vectors only ever
# answer "is this one of them", so the build reads toml++ from a copy of its headers in which they
# are hash sets; nothing else changes. Every replaced text must be found exactly as often as in
# 3.3, so a toml++ that changed stops the configuration here instead of reading slowly again.
#
# Sets CORVANE_TOMLPP_LINEAR_INCLUDE to the copy's include directory.

function(corvane_replace_exactly content_var from to count)
  string(LENGTH "${from}" from_length)
  set(found 0)
  set(rest "${${content_var}}")
  while(TRUE)
    string(FIND "${rest}" "${from}" at)
    if(at EQUAL -1)
      break()
    endif()
    math(EXPR found "${found} + 1")
    math(EXPR after "${at} + ${from_length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
  endwhile()
  if(NOT found EQUAL count)
    message(FATAL_ERROR "toml++'s parser.inl holds '${from}' ${found} times, not ${count}: "
                        "cmake/toml_linear.cmake was written for toml++ 3.3 and needs a look")
  endif()
  string(REPLACE "${from}" "${to}" replaced "${${content_var}}")
  set(${content_var} "${replaced}" PARENT_SCOPE)
endfunction()

set(CORVANE_TOMLPP_LINEAR_INCLUDE ${CMAKE_CURRENT_BINARY_DIR}/toml++-linear)
set(corvane_tomlpp_source ${CORVANE_TOMLPP_INCLUDE}/toml++)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${corvane_tomlpp_source}/impl/parser.inl)
file(READ ${corvane_tomlpp_source}/impl/parser.inl corvane_parser)

corvane_replace_exactly(corvane_parser "#include \"header_start.h\""
                        "#include <unordered_set>\n#include \"header_start.h\"" 1)
foreach(kind_and_name "table;implicit_tables" "table;dotted_key_tables" "array;table_arrays")
  list(GET kind_and_name 0 kind)
  list(GET kind_and_name 1 name)
  corvane_replace_exactly(corvane_parser "std::vector<${kind}*> ${name};"
                          "std::unordered_set<${kind}*> ${name};" 1)
endforeach()
corvane_replace_exactly(corvane_parser "impl::find(table_arrays.begin(), table_arrays.end(), arr)"
                        "table_arrays.count(arr)" 2)
corvane_replace_exactly(corvane_parser "impl::find(implicit_tables.begin(), implicit_tables.end(), p)"
                        "implicit_tables.count(p)" 1)
corvane_replace_exactly(corvane_parser "impl::find(dotted_key_tables.begin(), dotted_key_tables.end(), p)"
                        "dotted_key_tables.count(p)" 1)
corvane_replace_exactly(corvane_parser
  "if (auto found = impl::find(implicit_tables.begin(), implicit_tables.end(), tbl); found)"
  "if (auto found = implicit_tables.find(tbl); found != implicit_tables.end())" 1)
corvane_replace_exactly(corvane_parser
  "implicit_tables.erase(implicit_tables.cbegin() + (found - implicit_tables.data()));"
  "implicit_tables.erase(found);" 1)
corvane_replace_exactly(corvane_parser "implicit_tables.push_back(&p);" "implicit_tables.insert(&p);" 1)
corvane_replace_exactly(corvane_parser "dotted_key_tables.push_back(&p);" "dotted_key_tables.insert(&p);" 1)
corvane_replace_exactly(corvane_parser "table_arrays.push_back(&tbl_arr);" "table_arrays.insert(&tbl_arr);" 1)

# Copied files keep their times, so a configuration run that changes nothing rebuilds nothing.
file(COPY ${corvane_tomlpp_source} DESTINATION ${CORVANE_TOMLPP_LINEAR_INCLUDE} PATTERN parser.inl EXCLUDE)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/parser.inl.linear "${corvane_parser}")
configure_file(${CMAKE_CURRENT_BINARY_DIR}/parser.inl.linear
               ${CORVANE_TOMLPP_LINEAR_INCLUDE}/toml++/impl/parser.inl COPYONLY)
