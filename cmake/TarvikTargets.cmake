# SPDX-License-Identifier: GPL-3.0-or-later
# How every target of the project is made: the warnings, and moc only where Qt
# is used.
#
#   tarvik_add_library(NAME [NO_QT] [SHARED|INTERFACE] SOURCES...)
#   tarvik_add_executable(NAME [NO_QT] SOURCES...)
#
# A library under app/ publishes app/ as its include root, so its users write
# "core/logtable.h" and a header's folder tells its layer.

function(tarvik_target_setup target no_qt)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(no_qt)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    endif()
  endif()
endfunction()

function(tarvik_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_QT;SHARED;INTERFACE" "" "")
  if(arg_INTERFACE)
    add_library(${name} INTERFACE ${arg_UNPARSED_ARGUMENTS})
  elseif(arg_SHARED)
    add_library(${name} SHARED ${arg_UNPARSED_ARGUMENTS})
  else()
    add_library(${name} STATIC ${arg_UNPARSED_ARGUMENTS})
  endif()
  tarvik_target_setup(${name} "${arg_NO_QT}")
endfunction()

function(tarvik_add_executable name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_QT" "" "")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  tarvik_target_setup(${name} "${arg_NO_QT}")
endfunction()

# A library of the program's layers (app/): its include root is app/.
function(tarvik_add_layer name)
  tarvik_add_library(${name} ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/app)
endfunction()
