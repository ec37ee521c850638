# One library per layer, and include boundaries the build enforces.
#
# No target sees the source root. Each layer's headers are offered to the
# compiler through two trees of links in the build directory:
#
#   include/<target>/public  the headers every dependent may include (by
#                            default all of the layer's headers; a layer that
#                            keeps some to itself names its PUBLIC_HEADERS);
#   include/<target>/all     every header of the layer, for the layer itself,
#                            its tests, and the layers that name it among
#                            their INTERNAL_DEPS (the one layer directly above
#                            that is built on its inner parts).
#
# A header is included by its path from the source root ("ui/screen/fonts.h"),
# so an include of a higher layer from a lower one, or of a layer's inner
# header from elsewhere, finds no file and fails to build.

# cardora_header_roots(<target> <layer_dir> PUBLIC_VAR ALL_VAR [PUBLIC_HEADERS ...])
#
# Makes the two trees of links for the headers of <layer_dir> (relative to the
# source root) and sets PUBLIC_VAR and ALL_VAR to their roots.
function(cardora_header_roots target layer_dir public_var all_var)
  cmake_parse_arguments(H "" "" "PUBLIC_HEADERS" ${ARGN})
  set(base "${CMAKE_BINARY_DIR}/include/${target}")
  set(public_root "${base}/public")
  set(all_root "${base}/all")
  # Made afresh on every configure, so a removed header leaves no link behind.
  file(REMOVE_RECURSE "${base}")
  file(MAKE_DIRECTORY "${public_root}/${layer_dir}" "${all_root}/${layer_dir}")
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}/${layer_dir}"
       "${CMAKE_SOURCE_DIR}/${layer_dir}/*.h")
  if(DEFINED H_PUBLIC_HEADERS)
    foreach(h IN LISTS H_PUBLIC_HEADERS)
      if(NOT h IN_LIST headers)
        message(FATAL_ERROR "${target}: public header ${h} is not in ${layer_dir}")
      endif()
    endforeach()
    set(public_headers ${H_PUBLIC_HEADERS})
  else()
    set(public_headers ${headers})
  endif()
  foreach(h IN LISTS headers)
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${layer_dir}/${h}" "${all_root}/${layer_dir}/${h}" SYMBOLIC)
  endforeach()
  foreach(h IN LISTS public_headers)
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${layer_dir}/${h}" "${public_root}/${layer_dir}/${h}" SYMBOLIC)
  endforeach()
  set(${public_var} "${public_root}" PARENT_SCOPE)
  set(${all_var} "${all_root}" PARENT_SCOPE)
endfunction()

# The "all" root of a layer declared before (see INTERNAL_DEPS).
function(cardora_internal_root target out_var)
  get_target_property(root ${target} CARDORA_ALL_HEADERS)
  if(NOT root)
    message(FATAL_ERROR "${target} is not a layer declared with cardora_layer")
  endif()
  set(${out_var} "${root}" PARENT_SCOPE)
endfunction()

# cardora_add_tests(<target> <sources...> [DEPS ...] [INCLUDES ...] [DEFINITIONS ...])
#
# Every source becomes a GoogleTest program of its own, named after its
# directory and file, linked against <target> and DEPS, and its tests are
# registered with CTest one by one.
function(cardora_add_tests target)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS;INCLUDES;DEFINITIONS;BUILD_DEPENDS" ${ARGN})
  foreach(test_src IN LISTS T_SOURCES)
    get_filename_component(test_name "${test_src}" NAME_WE)
    get_filename_component(test_dir "${test_src}" DIRECTORY)
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${test_dir}")
    string(REPLACE "/" "_" prefix "${rel}")
    set(exe "${prefix}_${test_name}")
    add_executable(${exe} "${test_src}")
    target_include_directories(${exe} PRIVATE ${T_INCLUDES})
    target_link_libraries(${exe} PRIVATE ${target} ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${exe} PRIVATE
      CARDORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      CARDORA_CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus"
      CARDORA_TEST_DATA_DIR="${CARDORA_BUILD_DATA_DIR}"
      ${T_DEFINITIONS})
    if(T_BUILD_DEPENDS)
      add_dependencies(${exe} ${T_BUILD_DEPENDS})
    endif()
    gtest_discover_tests(${exe}
      WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 600)
  endforeach()
endfunction()

# cardora_layer(NAME <target> [PUBLIC_DEPS ...] [PRIVATE_DEPS ...]
#               [INTERNAL_DEPS ...] [TEST_DEPS ...] [PUBLIC_HEADERS ...]
#               [TEST_DEFINITIONS ...] [TEST_BUILD_DEPENDS ...]
#               [EXCLUDE_SOURCES ...])
#
# Declares the library of one layer from the .cpp files of the current source
# directory, leaving out tests (*_test.cpp), fuzz targets (*_fuzz.cpp),
# programs (*_main.cpp) and the EXCLUDE_SOURCES (file names of a part that the
# directory builds as a library of its own, see cardora_layer_part). Every *_test.cpp becomes a test program of its own
# (cardora_add_tests). INTERNAL_DEPS are layers (also linked, privately) whose
# inner headers this layer uses; the layer's tests see them too.
function(cardora_layer)
  cmake_parse_arguments(L "" "NAME"
    "PUBLIC_DEPS;PRIVATE_DEPS;INTERNAL_DEPS;TEST_DEPS;PUBLIC_HEADERS;TEST_DEFINITIONS;TEST_BUILD_DEPENDS;EXCLUDE_SOURCES"
    ${ARGN})
  file(RELATIVE_PATH layer_dir "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(DEFINED L_PUBLIC_HEADERS)
    cardora_header_roots(${L_NAME} "${layer_dir}" public_root all_root
      PUBLIC_HEADERS ${L_PUBLIC_HEADERS})
  else()
    cardora_header_roots(${L_NAME} "${layer_dir}" public_root all_root)
  endif()

  file(GLOB all_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(lib_sources)
  set(test_sources)
  foreach(src IN LISTS all_sources)
    get_filename_component(src_name "${src}" NAME)
    if(src MATCHES "_test\\.cpp$")
      list(APPEND test_sources "${src}")
    elseif(src MATCHES "_fuzz\\.cpp$" OR src MATCHES "_main\\.cpp$")
      # built elsewhere
    elseif(src_name IN_LIST L_EXCLUDE_SOURCES)
      # a part built as a library of its own
    else()
      list(APPEND lib_sources "${src}")
    endif()
  endforeach()

  set(internal_roots)
  foreach(dep IN LISTS L_INTERNAL_DEPS)
    cardora_internal_root(${dep} dep_root)
    list(APPEND internal_roots "${dep_root}")
  endforeach()

  if(lib_sources)
    add_library(${L_NAME} STATIC ${lib_sources})
    target_include_directories(${L_NAME} PUBLIC "${public_root}" PRIVATE "${all_root}" ${internal_roots})
    target_link_libraries(${L_NAME} PUBLIC ${L_PUBLIC_DEPS} PRIVATE ${L_PRIVATE_DEPS} ${L_INTERNAL_DEPS})
  else()
    add_library(${L_NAME} INTERFACE)
    target_include_directories(${L_NAME} INTERFACE "${public_root}")
    target_link_libraries(${L_NAME} INTERFACE ${L_PUBLIC_DEPS} ${L_INTERNAL_DEPS})
  endif()
  set_target_properties(${L_NAME} PROPERTIES CARDORA_ALL_HEADERS "${all_root}")

  if(CARDORA_TESTS AND test_sources)
    cardora_add_tests(${L_NAME}
      SOURCES ${test_sources}
      DEPS ${L_TEST_DEPS} ${L_INTERNAL_DEPS}
      INCLUDES "${all_root}" ${internal_roots}
      DEFINITIONS ${L_TEST_DEFINITIONS}
      BUILD_DEPENDS ${L_TEST_BUILD_DEPENDS})
  endif()
endfunction()

# cardora_layer_part(NAME <target> SOURCES ... HEADERS ... [LINK ...])
#
# A part of the current directory's layer built as a library of its own, so
# that programs can use it without the rest of the layer (the picture readers
# without the display, say). Its dependents see only its HEADERS (names of the
# directory's headers, or paths from the source root for headers of the
# layers below it that need no library); the layer leaves its SOURCES out
# (EXCLUDE_SOURCES) and links the part instead.
function(cardora_layer_part)
  cmake_parse_arguments(P "" "NAME" "SOURCES;HEADERS;LINK" ${ARGN})
  file(RELATIVE_PATH layer_dir "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(root "${CMAKE_BINARY_DIR}/include/${P_NAME}")
  file(REMOVE_RECURSE "${root}")
  foreach(h IN LISTS P_HEADERS)
    if(h MATCHES "/")
      set(source "${CMAKE_SOURCE_DIR}/${h}")
      set(link "${root}/${h}")
    else()
      set(source "${CMAKE_CURRENT_SOURCE_DIR}/${h}")
      set(link "${root}/${layer_dir}/${h}")
    endif()
    if(NOT EXISTS "${source}")
      message(FATAL_ERROR "${P_NAME}: header ${h} does not exist")
    endif()
    get_filename_component(link_dir "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${link_dir}")
    file(CREATE_LINK "${source}" "${link}" SYMBOLIC)
  endforeach()
  add_library(${P_NAME} STATIC ${P_SOURCES})
  target_include_directories(${P_NAME} PUBLIC "${root}")
  target_link_libraries(${P_NAME} PRIVATE ${P_LINK})
endfunction()
