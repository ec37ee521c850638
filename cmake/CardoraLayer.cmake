# cardora_layer(NAME <target> [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
#
# Declares the library of one layer from the .cpp files of the current source
# directory, leaving out tests (*_test.cpp), fuzz
# targets (*_fuzz.cpp) and programs (*_main.cpp). Every *_test.cpp becomes a
# test program of its own, linked against the layer and GoogleTest, and its
# tests are registered with CTest one by one.
function(cardora_layer)
  cmake_parse_arguments(L "" "NAME" "PUBLIC_DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(lib_sources)
  set(test_sources)
  foreach(src IN LISTS all_sources)
    if(src MATCHES "_test\\.cpp$")
      list(APPEND test_sources "${src}")
    elseif(src MATCHES "_fuzz\\.cpp$" OR src MATCHES "_main\\.cpp$")
      # built elsewhere
    else()
      list(APPEND lib_sources "${src}")
    endif()
  endforeach()

  if(lib_sources)
    add_library(${L_NAME} STATIC ${lib_sources})
    target_include_directories(${L_NAME} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${L_NAME} PUBLIC ${L_PUBLIC_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  else()
    add_library(${L_NAME} INTERFACE)
    target_include_directories(${L_NAME} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${L_NAME} INTERFACE ${L_PUBLIC_DEPS})
  endif()

  if(CARDORA_TESTS)
    foreach(test_src IN LISTS test_sources)
      get_filename_component(test_name "${test_src}" NAME_WE)
      file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
      string(REPLACE "/" "_" prefix "${rel}")
      set(exe "${prefix}_${test_name}")
      add_executable(${exe} "${test_src}")
      target_link_libraries(${exe} PRIVATE ${L_NAME} ${L_TEST_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
      target_compile_definitions(${exe} PRIVATE
        CARDORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        CARDORA_CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus"
        CARDORA_TEST_DATA_DIR="${CARDORA_BUILD_DATA_DIR}")
      gtest_discover_tests(${exe}
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 600)
    endforeach()
  endif()
endfunction()
