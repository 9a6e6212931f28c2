# Shared build settings and the helpers every folder uses, so that no folder
# repeats warning flags, include paths or test registration.

add_library(corvane_options INTERFACE)
# Beyond the usual: a name that hides another, a conversion that can change a value or its sign,
# a C cast, a polymorphic class without a virtual destructor, an override that hides overloads.
target_compile_options(corvane_options INTERFACE -Wall -Wextra -Wpedantic
  -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
if(CORVANE_WERROR)
  target_compile_options(corvane_options INTERFACE -Werror)
endif()
if(CORVANE_SANITIZE)
  target_compile_options(corvane_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(corvane_options INTERFACE -fsanitize=address,undefined)
endif()

# corvane_include_root(<var> <folder>) sets <var> to an include root that shows only <folder>
# (a link named like it, in the build tree), so that "<folder>/<file>.h" is found there and
# nothing of another folder is.
function(corvane_include_root var folder)
  get_filename_component(name ${folder} NAME)
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  set(link ${root}/${name})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} target)
    if(NOT target STREQUAL folder)
      file(REMOVE ${link})
    endif()
  endif()
  if(NOT IS_SYMLINK ${link})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${folder} ${link} SYMBOLIC)
  endif()
  set(${var} ${root} PARENT_SCOPE)
endfunction()

# corvane_library(<name> <sources>...) makes the static library corvane_<name>. Headers are
# included as "<folder>/<file>.h": a library sees its own folder and those of the libraries it
# links, and no other, so that a dependency the layers do not allow fails to compile.
function(corvane_library name)
  add_library(corvane_${name} STATIC ${ARGN})
  corvane_include_root(root ${CMAKE_CURRENT_SOURCE_DIR})
  target_include_directories(corvane_${name} PUBLIC ${root})
  target_link_libraries(corvane_${name} PUBLIC corvane_options)
endfunction()

# corvane_test(<name> SOURCES <files>... LIBS <targets>... [GUI])
# GUI tests run under Qt's offscreen platform.
function(corvane_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} corvane_options GTest::gtest GTest::gmock)
  if(NOT T_GUI)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
      "CORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      "CORVANE_ARTIFACT_DIR=${PROJECT_BINARY_DIR}/artifacts")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120)
  # gtest_discover_tests passes PROPERTIES on one value per variable, so a list such as the
  # environment arrives cut to its first entry: set the properties once the tests are known.
  set(props "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(GENERATE OUTPUT "${props}" CONTENT
    "if(NOT \"\${${name}_TESTS}\" STREQUAL \"\")\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==] TIMEOUT 300)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${props}")
  # CTest runs each test in a process of its own, which hides a test that depends on what
  # another left behind: all of them once more in one process, in a shuffled order, twice.
  add_test(NAME ${name}.shuffled
           COMMAND ${name} --gtest_shuffle --gtest_repeat=2)
  # The longest runs: started first, beside the short ones.
  set_tests_properties(${name}.shuffled PROPERTIES ENVIRONMENT "${env}" TIMEOUT 1200
                       LABELS shuffled COST 1000)
endfunction()

# Adds every direct subfolder of <dir> that holds a CMakeLists.txt, so that
# parallel work on tests, benchmarks and examples never edits a shared list.
function(corvane_add_subdirectories dir)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# corvane_fuzzer(<name> <source> LIBS <targets>...) makes the libFuzzer target fuzz_<name>. The
# libraries it runs (and theirs) are instrumented too, so that the fuzzer sees their branches.
function(corvane_fuzzer name source)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  set(flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  foreach(lib corvane_base corvane_os corvane_xml corvane_crypto ${F_LIBS})
    if(TARGET ${lib})
      target_compile_options(${lib} PRIVATE ${flags})
    endif()
  endforeach()
  add_executable(fuzz_${name} ${source})
  target_compile_options(fuzz_${name} PRIVATE ${flags})
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS} corvane_options)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()

# corvane_benchmarks_once(<dir>): every benchmark program in the folders of <dir> (an executable
# that links Google Benchmark) becomes a test that runs each of its benchmarks once, on small
# inputs, so that none rots unseen; it fails when a benchmark reports an error. What they
# measure then means nothing: benchmarks are run on their own to measure.
function(corvane_benchmarks_once dir)
  file(GLOB children ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  foreach(list IN LISTS children)
    get_filename_component(child ${list} DIRECTORY)
    get_property(targets DIRECTORY ${child} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(libs ${target} LINK_LIBRARIES)
      if(type STREQUAL "EXECUTABLE" AND "benchmark::benchmark" IN_LIST libs)
        add_test(NAME ${target}.once COMMAND ${target} --benchmark_min_time=0.000001)
        set_tests_properties(${target}.once PROPERTIES
          ENVIRONMENT "CORVANE_BENCH_ONCE=1;QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
          FAIL_REGULAR_EXPRESSION "ERROR OCCURRED"
          LABELS bench TIMEOUT 300)
      endif()
    endforeach()
  endforeach()
endfunction()
