# The whole application as one process: CPU while recording, memory at rest and after dictations. It
# drives the real program and the tests' second program (scripts/met-diensten), so it needs both built.
# It needs no benchmark library, so builds without the other benchmarks build it too and it cannot rot;
# it is run by hand only, never by CTest.
if(TARGET zegwerk AND TARGET plak_doelveld)
  find_package(Qt6 REQUIRED COMPONENTS Widgets DBus)
  pkg_check_modules(BANK_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_executable(bench_geheel ${CMAKE_SOURCE_DIR}/bench/geheel.cpp)
  target_link_libraries(bench_geheel PRIVATE ZegwerkPlatform Qt6::Widgets Qt6::DBus PkgConfig::BANK_HTTPLIB)
  target_include_directories(bench_geheel PRIVATE ${CMAKE_SOURCE_DIR}/tests/desktop ${CMAKE_SOURCE_DIR}/tests/kern)
  target_compile_definitions(bench_geheel PRIVATE ZEGWERK_APP="$<TARGET_FILE:zegwerk>"
                             ZEGWERK_DOELVELD="$<TARGET_FILE:plak_doelveld>")
  add_dependencies(bench_geheel zegwerk plak_doelveld)
endif()
