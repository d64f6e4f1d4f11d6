# kvl_folder(<name> [DEPS libs...] [UI_DEPS libs...] [TEST_DEPS libs...]
#            [LABELS labels...] [SUITE_LABELS "<gtest filter>=<label>[,<label>...]" ...])
#
# Builds the libraries of one subsystem folder from the files found in it:
#   *.cpp at the folder root -> kvl_<name>      (model: no QtWidgets)
#   ui/*.cpp                 -> kvl_<name>_ui   (windows and dialogs)
#   tests/*.cpp              -> kvl_<name>_tests, registered with CTest
# Every test of the folder carries LABELS (`ctest -L <label>`). SUITE_LABELS give the
# tests a gtest filter matches (e.g. "Ir*:IrTable*=ir") further labels, so several
# subsystems can share one test binary; a test takes the first entry that matches.
# Tests labelled `timing` (they assert pacing or gaps) also run RUN_SERIAL: nothing else
# runs beside them, so a full `ctest -j$(nproc)` does not make them flake.
function(kvl_folder NAME)
  cmake_parse_arguments(A "" "" "DEPS;UI_DEPS;TEST_DEPS;LABELS;SUITE_LABELS" ${ARGN})
  file(GLOB model_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(RELATIVE_PATH model_dir ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY KVL_MODEL_DIRS ${model_dir})
  # The fuzz build compiles a model library only when a fuzz target links it.
  set(exclude "")
  if(KVL_FUZZ)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  add_library(kvl_${NAME} STATIC ${exclude} ${model_src})
  target_include_directories(kvl_${NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(kvl_${NAME} PUBLIC Qt6::Core Qt6::Gui Qt6::Network Qt6::SerialPort ${A_DEPS})
  if(KVL_FUZZ)
    return()
  endif()

  set(test_libs kvl_${NAME})
  file(GLOB ui_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
  if(ui_src)
    add_library(kvl_${NAME}_ui STATIC ${ui_src})
    target_link_libraries(kvl_${NAME}_ui PUBLIC kvl_${NAME} Qt6::Widgets Qt6::PrintSupport ${A_UI_DEPS})
    list(APPEND test_libs kvl_${NAME}_ui)
  endif()

  file(GLOB test_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  if(test_src)
    add_executable(kvl_${NAME}_tests ${test_src})
    target_link_libraries(kvl_${NAME}_tests PRIVATE ${test_libs} ${A_TEST_DEPS} kvl_test_main GTest::gtest GTest::gmock Qt6::Test)
    target_compile_definitions(kvl_${NAME}_tests PRIVATE
      KVL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      KVL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests"
      KVL_PROGRAM_DIR="${KVL_PROGRAM_DIR}")
    kvl_discover_labelled_tests(kvl_${NAME}_tests "${A_LABELS}" "${A_SUITE_LABELS}")
  endif()
endfunction()

# kvl_program(<exe> <sources...> LIBS <libs...>): an executable in the program folder.
function(kvl_program EXE)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  add_executable(${EXE} ${A_UNPARSED_ARGUMENTS})
  target_link_libraries(${EXE} PRIVATE ${A_LIBS} Qt6::Widgets)
  # Start-up: no code and no library the program never calls, and a compact table of relocations.
  target_link_options(${EXE} PRIVATE -Wl,--gc-sections -Wl,--as-needed -Wl,-O1 -Wl,-z,pack-relative-relocs)
  set_target_properties(${EXE} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KVL_PROGRAM_DIR})
  add_dependencies(${EXE} kvl_program_data)
endfunction()

# kvl_assembly(<exe> LIBS <libs...> [TEST_DEPENDS <targets...>] [SUITE_LABELS ...] [INNER <filter>]): a
# program put together by one library of its folder, kvl_<exe>_program (<exe>_program.cpp/.h), which
# its main.cpp and its tests (tests/*.cpp, label `assembled`, further labels as kvl_folder's) both use.
# INNER: a gtest filter of tests that run only inside other tests of the binary (a session on a
# desktop or screen of its own); they are not registered with CTest, their outer tests are.
function(kvl_assembly EXE)
  cmake_parse_arguments(A "" "" "LIBS;TEST_DEPENDS;SUITE_LABELS;INNER" ${ARGN})
  set(lib kvl_${EXE}_program)
  add_library(${lib} STATIC ${CMAKE_CURRENT_SOURCE_DIR}/${EXE}_program.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${EXE}_program.h)
  target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC ${A_LIBS} Qt6::Widgets)
  kvl_program(${EXE} main.cpp LIBS ${lib})
  file(GLOB test_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  if(test_src)
    add_executable(kvl_${EXE}_tests ${test_src})
    target_link_libraries(kvl_${EXE}_tests PRIVATE ${lib} kvl_test_main GTest::gtest GTest::gmock Qt6::Test)
    target_compile_definitions(kvl_${EXE}_tests PRIVATE
      KVL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      KVL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests"
      KVL_PROGRAM_DIR="${KVL_PROGRAM_DIR}")
    add_dependencies(kvl_${EXE}_tests ${EXE} ${A_TEST_DEPENDS})
    kvl_discover_labelled_tests(kvl_${EXE}_tests "assembled" "${A_SUITE_LABELS}" "${A_INNER}")
  endif()
endfunction()

# Registers the tests of TARGET with CTest, labelled as kvl_folder describes; tests matching the
# optional fourth argument (a gtest filter) are left out.
# Tests that skip unless they run inside another test of their binary (on a screen of a given
# size, or on a private desktop): not registered, in any binary.
set(KVL_INNER_TESTS
  "ToolboxDesktop.*:UserMeetsScreenFit.*:ClipboardTerminalSessions.*:ScreenFitStacked.*"
  ":StudioDesktop.WorkspaceStaysFilledThroughEveryFrameResize:StudioDesktop.LibraryWindowsShrinkTheWorkspaceUntilTheLastCloses"
  ":StudioWindow.SplashClosesOnAKeyAndAppliesTheSavedPlacement:ElementDialogs.TheToolBarOpensOneKitAsAChildWindow"
  ":UserMeetsSizes.APortRowShowsTheWholeNameOfItsFile:UserMeetsFields.TheButtonKitOpensInsideASmallMainWindow"
  ":UserMeetsDesignerWindows.TheButtonKitShowsItsStepsAndStatusInTheFirstSizedDesigner"
  ":UserMeetsDesignerWindows.TheToolBarShowsTheWholeMousePositionInTheFirstSizedDesigner")
string(CONCAT KVL_INNER_TESTS ${KVL_INNER_TESTS})

function(kvl_discover_labelled_tests TARGET LABELS SUITE_LABELS)
  set(taken "${KVL_INNER_TESTS}")
  if(ARGC GREATER 3 AND NOT "${ARGV3}" STREQUAL "")
    set(taken "${taken}:${ARGV3}")
  endif()
  foreach(entry IN LISTS SUITE_LABELS)
    string(FIND "${entry}" "=" eq REVERSE)
    if(eq LESS 1)
      message(FATAL_ERROR "SUITE_LABELS entry without '=': ${entry}")
    endif()
    string(SUBSTRING "${entry}" 0 ${eq} pattern)
    math(EXPR after "${eq} + 1")
    string(SUBSTRING "${entry}" ${after} -1 extra)
    string(REPLACE "," ";" extra "${extra}")
    set(filter "${pattern}")
    if(taken)
      set(filter "${pattern}-${taken}")
    endif()
    _kvl_discover(${TARGET} "${filter}" "${LABELS};${extra}")
    if(taken)
      set(taken "${taken}:${pattern}")
    else()
      set(taken "${pattern}")
    endif()
  endforeach()
  if(taken)
    _kvl_discover(${TARGET} "*-${taken}" "${LABELS}")
  else()
    _kvl_discover(${TARGET} "" "${LABELS}")
  endif()
endfunction()

function(_kvl_discover TARGET FILTER LABELS)
  list(REMOVE_ITEM LABELS "")
  get_property(count TARGET ${TARGET} PROPERTY KVL_DISCOVER_COUNT)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_property(TARGET ${TARGET} PROPERTY KVL_DISCOVER_COUNT ${count})
  set(list_var ${TARGET}_${count}_TESTS)
  set(filter_args "")
  if(FILTER)
    set(filter_args TEST_FILTER "${FILTER}")
  endif()
  gtest_discover_tests(${TARGET}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    TEST_LIST ${list_var}
    ${filter_args}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(LABELS)
    # A list-valued property does not survive gtest_discover_tests' PROPERTIES;
    # the labels are set once the discovered tests are known.
    set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_${count}_labels.cmake)
    set(serial "")
    if("timing" IN_LIST LABELS)
      set(serial " RUN_SERIAL TRUE")
    endif()
    file(WRITE ${label_file}
      "foreach(t IN LISTS ${list_var})\n  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${LABELS}\"${serial})\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
  endif()
endfunction()

# The libraries TARGET links, directly or through others (kvl_ and Qt targets).
function(_kvl_link_closure TARGET OUT)
  set(seen "")
  set(todo ${TARGET})
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(libs ${t} LINK_LIBRARIES)
    endif()
    if(libs)
      list(APPEND todo ${libs})
    endif()
  endwhile()
  list(REMOVE_ITEM seen ${TARGET})
  set(${OUT} ${seen} PARENT_SCOPE)
endfunction()

# kvl_layering_test(): the arrows of the layers. At configure time: no model library links a
# window library or Qt Widgets, and the models of studio/core (project file, catalogue) and
# studio/events (event codecs) never link the command designer, whose model builds on them
# (their windows may open the designer's dialog). In CTest: the model
# sources of every kvl_folder include no Qt Widgets header (any spelling) and no header of a ui/
# folder, which a static library alone does not catch. Call it after the folders.
function(kvl_layering_test)
  get_property(model_dirs GLOBAL PROPERTY KVL_MODEL_DIRS)
  foreach(dir IN LISTS model_dirs)
    string(REPLACE "/" "_" name ${dir})
    _kvl_link_closure(kvl_${name} closure)
    foreach(lib IN LISTS closure)
      if(lib MATCHES "_ui$" OR lib STREQUAL "Qt6::Widgets" OR lib STREQUAL "Qt6::PrintSupport")
        message(FATAL_ERROR "kvl_${name} (a model) links ${lib}")
      endif()
    endforeach()
  endforeach()
  foreach(lib kvl_studio_core kvl_studio_events)
    if(TARGET ${lib})
      _kvl_link_closure(${lib} closure)
      foreach(l IN LISTS closure)
        if(l MATCHES "^kvl_command_designer")
          message(FATAL_ERROR "${lib} links ${l}: the command designer builds on studio/core and studio/events")
        endif()
      endforeach()
    endif()
  endforeach()
  get_target_property(qt_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  set(widgets_dir "")
  foreach(d IN LISTS qt_dirs)
    if(d MATCHES "/QtWidgets$")
      set(widgets_dir ${d})
    endif()
  endforeach()
  if(NOT widgets_dir)
    message(FATAL_ERROR "Qt Widgets include folder not found")
  endif()
  get_filename_component(qt_root ${widgets_dir} DIRECTORY)
  string(REPLACE ";" "|" model_dirs_arg "${model_dirs}")
  add_test(NAME Layering.ModelSourcesIncludeNoWindows
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} "-DMODEL_DIRS=${model_dirs_arg}"
            -DWIDGETS_DIR=${widgets_dir} "-DGUI_DIRS=${qt_root}/QtGui|${qt_root}/QtCore"
            -P ${CMAKE_SOURCE_DIR}/cmake/check_layering.cmake)
  set_tests_properties(Layering.ModelSourcesIncludeNoWindows PROPERTIES LABELS "layering")
  _kvl_file_doors_tests()
endfunction()

# The file doors: product code outside common/ reads, copies, decodes and lists files through
# common/ only, no picture is parsed in a program (common/ included) but its own files, and no
# window waits for a decoder; the exceptions stand in cmake/file_doors_allowed.txt with their reasons. The
# check runs on the tree (passes), on its sample (finds exactly the sample's calls) and plainly
# on the sample (fails, as it does on a new call in the tree).
function(_kvl_file_doors_tests)
  find_program(KVL_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(KVL_PYTHON3 python3)
  if(NOT KVL_PYTHON3)
    message(FATAL_ERROR "python3 not found (the file-door check needs it)")
  endif()
  set(check ${CMAKE_SOURCE_DIR}/cmake/check_file_doors.py)
  set(sample ${CMAKE_SOURCE_DIR}/cmake/tests/file_doors_sample)
  add_test(NAME Layering.FileDoors
    COMMAND ${KVL_PYTHON3} ${check} ${CMAKE_SOURCE_DIR} --allow ${CMAKE_SOURCE_DIR}/cmake/file_doors_allowed.txt)
  add_test(NAME Layering.FileDoorsSample
    COMMAND ${KVL_PYTHON3} ${check} ${sample} --allow ${sample}/allowed.txt --expect
            designer/ui/pictures.cpp:picture-load designer/ui/pictures.cpp:image-reader
            designer/ui/pictures.cpp:image-reader designer/ui/pictures.cpp:picture-from-path
            designer/ui/pictures.cpp:picture-from-path designer/ui/pictures.cpp:picture-from-path
            designer/ui/pictures.cpp:picture-from-data designer/ui/pictures.cpp:picture-from-data
            designer/ui/pictures.cpp:in-program-decode designer/ui/pictures.cpp:window-decode
            designer/picture_sizes.cpp:in-program-decode common/picture_file.cpp:picture-load
            common/picture_file.cpp:picture-from-data
            studio/copy.cpp:file-copy studio/copy.cpp:file-copy
            studio/copy.cpp:read-open studio/copy.cpp:read-open studio/copy.cpp:picture-from-path
            studio/copy.cpp:picture-from-path studio/copy.cpp:listing transfer/list.cpp:listing
            transfer/list.cpp:listing transfer/list.cpp:listing allow:3 allow:4)
  # Status 3 is "calls found"; a crash of the check does not pass for it.
  add_test(NAME Layering.FileDoorsSampleFails
    COMMAND sh -c "\"$0\" \"$1\" \"$2\" --allow \"$2/allowed.txt\"; test $? -eq 3" ${KVL_PYTHON3} ${check} ${sample})
  set_tests_properties(Layering.FileDoors Layering.FileDoorsSample Layering.FileDoorsSampleFails
    PROPERTIES LABELS "layering;hostile;guards")
endfunction()
