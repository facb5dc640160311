# libFuzzer targets (KERB_FUZZ, clang only): kerb_fuzz_scene (scene files), kerb_fuzz_script
# (scenario scripts), kerb_fuzz_save (save files) and kerb_fuzz_assets (asset tables). Every kerb object is compiled with coverage and the address and
# undefined-behaviour sanitizers, so that the fuzzer is guided by, and checks, the loader and
# the parser themselves, not only the entry points. docs/fuzzing.md says how to run them.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KERB_FUZZ needs clang: CC=clang CXX=clang++ cmake ... -DKERB_FUZZ=ON")
endif()

target_compile_options(kerb_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                            -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
target_link_options(kerb_flags INTERFACE -fsanitize=address,undefined)

set(KERB_FUZZ_SRC ${PROJECT_SOURCE_DIR}/tests/fuzz)

# The scene loader builds components of every registered type: link the whole game.
add_executable(kerb_fuzz_scene ${KERB_FUZZ_SRC}/scene_fuzz.cpp)
target_compile_definitions(kerb_fuzz_scene PRIVATE KERB_FUZZ_ASSETS="${PROJECT_SOURCE_DIR}/scenes/assets.json")
target_link_options(kerb_fuzz_scene PRIVATE -fsanitize=fuzzer)
target_link_libraries(kerb_fuzz_scene PRIVATE kerb_app)
kerb_link_game(kerb_fuzz_scene)

# The parser alone (the rest of kerb_app, the runner, needs the whole game).
add_executable(kerb_fuzz_script ${KERB_FUZZ_SRC}/script_fuzz.cpp ${PROJECT_SOURCE_DIR}/app/script.cpp
                                ${PROJECT_SOURCE_DIR}/engine/core/script_words.cpp)
target_link_options(kerb_fuzz_script PRIVATE -fsanitize=fuzzer)
target_link_libraries(kerb_fuzz_script PRIVATE kerb_options fmt::fmt)

# The save file opened by the settings store, and the asset table on its own.
foreach(target save assets)
  add_executable(kerb_fuzz_${target} ${KERB_FUZZ_SRC}/${target}_fuzz.cpp)
  target_link_options(kerb_fuzz_${target} PRIVATE -fsanitize=fuzzer)
  kerb_link_game(kerb_fuzz_${target})
endforeach()
