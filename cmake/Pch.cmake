# Precompiled headers: the Qt, GoogleTest and standard headers that nearly every unit includes,
# compiled once per build and reused by many targets. A precompiled header only serves units
# compiled with the same options and macros, hence one set per kind:
#   velkaro_pch_tests         test suites (compiled without optimisation, see tests/)
#   velkaro_pch_window_tests  test suites of window libraries
#   velkaro_pch_libs          libraries without windows
#   velkaro_pch_window_libs   window libraries (Qt Widgets)
# GCC 12 loses the system-header mark of headers read from a precompiled header and then
# reports false array-bounds and string-overflow warnings from inside the standard library when
# it optimises: the libraries built with a set go without those two warnings (a build with
# VELKARO_PCH=OFF has every warning).
# A consumer may define more macros than its set, never fewer or others: each set links Qt Core
# (or Widgets) alone and takes the include folders of the other Qt modules without their macros.
# Only system headers go in, so that every unit compiles the same with VELKARO_PCH=OFF.
# -Winvalid-pch makes a set that a consumer cannot use a warning of the build.

set(VELKARO_PCH_STD <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstring>
    <deque> <exception> <functional> <map> <memory> <mutex> <optional> <set> <stdexcept> <string>
    <string_view> <thread> <unordered_map> <utility> <vector>)
set(VELKARO_PCH_QT <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile>
    <QFileInfo> <QHash> <QHostAddress> <QList> <QMap> <QObject> <QPointer> <QString> <QStringList>
    <QTcpServer> <QTcpSocket> <QTimer> <QVariant>)
set(VELKARO_PCH_WIDGETS <QApplication> <QCheckBox> <QComboBox> <QFont> <QGridLayout> <QGroupBox>
    <QHBoxLayout> <QHeaderView> <QImage> <QLabel> <QLineEdit> <QPainter> <QPlainTextEdit>
    <QPushButton> <QRadioButton> <QTabWidget> <QTableView> <QVBoxLayout> <QWidget>)
set(VELKARO_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h> <QTemporaryDir>)

set(_velkaro_pch_source ${CMAKE_BINARY_DIR}/generated/velkaro_pch.cpp)
file(WRITE ${_velkaro_pch_source} "// The unit that the precompiled headers are built with.\n")

function(_velkaro_pch_set name qt_module)
  add_library(${name} OBJECT ${_velkaro_pch_source})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${qt_module})
  target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:Qt6::Network,INTERFACE_INCLUDE_DIRECTORIES>)
  target_precompile_headers(${name} PRIVATE ${ARGN})
endfunction()

if(VELKARO_PCH)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Winvalid-pch>)
  _velkaro_pch_set(velkaro_pch_libs Qt6::Core ${VELKARO_PCH_STD} ${VELKARO_PCH_QT})
  _velkaro_pch_set(velkaro_pch_window_libs Qt6::Widgets ${VELKARO_PCH_STD} ${VELKARO_PCH_QT} ${VELKARO_PCH_WIDGETS})
  if(VELKARO_TESTS)
    find_package(GTest REQUIRED)
    _velkaro_pch_set(velkaro_pch_tests Qt6::Core ${VELKARO_PCH_STD} ${VELKARO_PCH_QT} ${VELKARO_PCH_GTEST})
    _velkaro_pch_set(velkaro_pch_window_tests Qt6::Widgets ${VELKARO_PCH_STD} ${VELKARO_PCH_QT}
                     ${VELKARO_PCH_WIDGETS} ${VELKARO_PCH_GTEST})
    foreach(set velkaro_pch_tests velkaro_pch_window_tests)
      target_link_libraries(${set} PRIVATE GTest::gtest)
      target_compile_options(${set} PRIVATE ${VELKARO_TEST_COMPILE_OPTIONS})
    endforeach()
  endif()
endif()

# target uses the set of its kind (libs, window_libs, tests, window_tests).
function(velkaro_pch target kind)
  if(VELKARO_PCH)
    target_precompile_headers(${target} REUSE_FROM velkaro_pch_${kind})
    if(kind MATCHES "libs$" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
    endif()
  endif()
endfunction()

# Whether target links lib, directly or through the libraries of this tree it links.
function(_velkaro_links target lib out)
  set(found FALSE)
  set(todo ${target})
  set(seen)
  while(todo AND NOT found)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${t} ${prop})
      foreach(l ${libs})
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
        if(l STREQUAL lib)
          set(found TRUE)
        elseif(TARGET ${l})
          get_target_property(imported ${l} IMPORTED)
          if(NOT imported)
            list(APPEND todo ${l})
          endif()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every library of the tree below dir that builds on Qt, by its kind: one that links Qt Widgets
# takes the widgets set. The test suites take theirs in tests/.
function(velkaro_pch_libraries dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if((type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY") AND NOT t MATCHES "^velkaro_pch_")
      _velkaro_links(${t} Qt6::Widgets widgets)
      _velkaro_links(${t} Qt6::Core core)
      if(widgets)
        velkaro_pch(${t} window_libs)
      elseif(core)
        velkaro_pch(${t} libs)
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    if(NOT sub MATCHES "/tests(/|$)")
      velkaro_pch_libraries(${sub})
    endif()
  endforeach()
endfunction()
