# The programs the benchmark harness runs. Included from bench/ and from the
# smoke test, so a build without JRX_BENCH still proves the harness works.
include_guard(GLOBAL)

set(JRX_BENCH_DIR ${CMAKE_CURRENT_LIST_DIR})
set(JRX_BENCH_BIN ${CMAKE_BINARY_DIR}/bench)

function(jrx_bench_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${JRX_BENCH_BIN})
endfunction()

# The wire's minimum: plain libpq, nothing of ours.
jrx_bench_program(bench-raw-services
  SOURCES ${JRX_BENCH_DIR}/raw_services.cpp ${JRX_BENCH_DIR}/raw_pg.cpp
  LIBS PkgConfig::LIBPQ)
jrx_bench_program(bench-raw-startup
  SOURCES ${JRX_BENCH_DIR}/raw_startup.cpp ${JRX_BENCH_DIR}/raw_pg.cpp
  LIBS PkgConfig::LIBPQ)

# Our side.
jrx_bench_program(bench-services
  SOURCES ${JRX_BENCH_DIR}/services_loop.cpp
  LIBS jrx_core)
jrx_bench_program(bench-startup
  SOURCES ${JRX_BENCH_DIR}/startup_host.cpp
  LIBS ${CMAKE_DL_LIBS})
target_include_directories(bench-startup PRIVATE ${PROJECT_SOURCE_DIR}/src)
add_dependencies(bench-startup jrxlib)
jrx_bench_program(bench-show
  SOURCES ${JRX_BENCH_DIR}/show_step.cpp
  LIBS jrx_core)
jrx_bench_program(bench-first-print
  SOURCES ${JRX_BENCH_DIR}/first_print_host.cpp
  LIBS Qt6::Core ${CMAKE_DL_LIBS})
target_include_directories(bench-first-print PRIVATE ${PROJECT_SOURCE_DIR}/src)
add_dependencies(bench-first-print jrxlib jrxlib-ui)
jrx_bench_program(bench-dialog-memory
  SOURCES ${JRX_BENCH_DIR}/dialog_memory_host.cpp
  LIBS Qt6::Core ${CMAKE_DL_LIBS})
target_include_directories(bench-dialog-memory PRIVATE ${PROJECT_SOURCE_DIR}/src)
add_dependencies(bench-dialog-memory jrxlib jrxlib-ui)
jrx_bench_program(bench-thai-words
  SOURCES ${JRX_BENCH_DIR}/thai_words.cpp
  LIBS jrx_core)
jrx_bench_program(bench-till-load
  SOURCES ${JRX_BENCH_DIR}/till_load.cpp
  LIBS jrx_core)
