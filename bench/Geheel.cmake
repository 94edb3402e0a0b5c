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
  # Spoken Dutch for the microphone, made once when the benchmark is built: what a user dictates, with
  # the pauses and changing level of speech that a tone lacks.
  find_program(ESPEAK_NG espeak-ng)
  if(ESPEAK_NG)
    set(bank_spraak ${CMAKE_CURRENT_BINARY_DIR}/bank-spraak.wav)
    add_custom_command(OUTPUT ${bank_spraak}
      COMMAND ${ESPEAK_NG} -v nl -s 160 -w ${bank_spraak}
              "Beste Anna, dank je wel voor je bericht van gisteren. Ik kom donderdag om half drie naar het \
kantoor, dan kunnen we het verslag samen doorlopen. Vergeet niet de cijfers van het tweede kwartaal mee te \
nemen, komma, en stuur de nieuwe planning naar iedereen in het team. Tot dan, groeten, Pieter."
      VERBATIM)
    add_custom_target(bank_spraak DEPENDS ${bank_spraak})
    add_dependencies(bench_geheel bank_spraak)
  else()
    message(STATUS "espeak-ng ontbreekt: bench_geheel meet zonder spraak")
    set(bank_spraak "")
  endif()
  target_compile_definitions(bench_geheel PRIVATE ZEGWERK_BANK_SPRAAK="${bank_spraak}")
endif()
