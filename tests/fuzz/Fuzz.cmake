# libFuzzer targets for what the game reads from outside: the input script, the settings file,
# the leaderboard file and the command line. A configuration of their own, with clang
# (scripts/test builds it in build/fuzz; scripts/fuzz runs the targets for longer).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "SHUNT_FUZZ needs clang++ (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
set(SHUNT_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
foreach(lib shunt_engine shunt_local shunt_online)
  target_compile_options(${lib} PRIVATE ${SHUNT_FUZZ_FLAGS})
endforeach()
# typeid of a dereferenced pointer is the point in Engine::Instantiate; clang alone warns.
# After -Wall, which would turn it back on.
target_compile_options(shunt_warnings INTERFACE -Wno-potentially-evaluated-expression)

function(shunt_fuzz_target name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz)
  target_link_libraries(${name} PRIVATE shunt_local)
  target_compile_options(${name} PRIVATE ${SHUNT_FUZZ_FLAGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()

shunt_fuzz_target(fuzz_input_script tests/fuzz/FuzzInputScript.cpp)
shunt_fuzz_target(fuzz_settings tests/fuzz/FuzzSettings.cpp)
shunt_fuzz_target(fuzz_leaderboard tests/fuzz/FuzzLeaderboard.cpp)
# Only the parser of the command line, not the game behind it.
shunt_fuzz_target(fuzz_command_line tests/fuzz/FuzzCommandLine.cpp src/app/CommandLine.cpp)
# The command line checks a leaderboard address with the online service's parser.
target_link_libraries(fuzz_command_line PRIVATE CLI11::CLI11 shunt_online)
target_compile_definitions(fuzz_command_line PRIVATE SHUNT_VERSION="${PROJECT_VERSION}")
shunt_fuzz_target(fuzz_replay tests/fuzz/FuzzReplay.cpp)
