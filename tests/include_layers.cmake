# The folders form layers, each library built on those below it:
#   platform < records < response < models < reports < driver
# and master on platform alone. A file may include its own folder and the
# folders below it, never one above (nor master from the pavement folders,
# nor the pavement folders from master); two units (a header and its
# source) never include each other. Run by ctest as
#   cmake -DSOURCE_ROOT=<tree> [-DCHECKS=layers;cycles] -P tests/include_layers.cmake
# (CHECKS: the folder layers, the units that include each other, or both,
# the default) and fails naming every include that breaks the order.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_ROOT)
  message(FATAL_ERROR "SOURCE_ROOT not set")
endif()
if(NOT CHECKS)
  set(CHECKS layers cycles)
endif()

set(_layers platform records response models reports driver)
set(_master_may platform master)

set(_faults "")
set(_units "")
foreach(_folder IN LISTS _layers ITEMS master)
  file(GLOB _files "${SOURCE_ROOT}/${_folder}/*.h" "${SOURCE_ROOT}/${_folder}/*.cpp")
  list(FIND _layers ${_folder} _rank)
  foreach(_file IN LISTS _files)
    file(RELATIVE_PATH _rel "${SOURCE_ROOT}" "${_file}")
    string(REGEX REPLACE "\\.(h|cpp)$" "" _unit "${_rel}")
    file(STRINGS "${_file}" _lines REGEX "^#include \"[a-z_]+/[a-z_0-9]+\\.h\"")
    foreach(_line IN LISTS _lines)
      string(REGEX REPLACE "^#include \"(([a-z_]+)/[a-z_0-9]+)\\.h\".*" "\\1" _target "${_line}")
      string(REGEX REPLACE "/.*" "" _target_folder "${_target}")
      if(NOT "layers" IN_LIST CHECKS)
        # only the units below
      elseif(_folder STREQUAL "master")
        list(FIND _master_may ${_target_folder} _ok)
        if(_ok LESS 0)
          list(APPEND _faults "${_rel} includes ${_target}.h: master builds on platform alone")
        endif()
      else()
        list(FIND _layers ${_target_folder} _target_rank)
        if(_target_rank LESS 0 OR _target_rank GREATER _rank)
          list(APPEND _faults "${_rel} includes ${_target}.h, a folder above ${_folder}")
        endif()
      endif()
      if(NOT _target STREQUAL _unit)
        string(MAKE_C_IDENTIFIER "${_unit}" _id)
        list(APPEND _includes_${_id} "${_target}")
        list(APPEND _units "${_unit}")
      endif()
    endforeach()
  endforeach()
endforeach()

list(REMOVE_DUPLICATES _units)
if(NOT "cycles" IN_LIST CHECKS)
  set(_units "")
endif()
foreach(_unit IN LISTS _units)
  string(MAKE_C_IDENTIFIER "${_unit}" _id)
  foreach(_other IN LISTS _includes_${_id})
    string(MAKE_C_IDENTIFIER "${_other}" _other_id)
    if("${_unit}" IN_LIST _includes_${_other_id} AND _unit STRLESS _other)
      list(APPEND _faults "${_unit} and ${_other} include each other")
    endif()
  endforeach()
endforeach()

if(_faults)
  list(JOIN _faults "\n  " _text)
  message(FATAL_ERROR "includes out of the folder layers:\n  ${_text}")
endif()
message(STATUS "every include keeps the folder layers (checked: ${CHECKS})")
