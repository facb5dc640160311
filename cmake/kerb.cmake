# Shared build settings for every kerb target.
add_library(kerb_options INTERFACE)
target_include_directories(kerb_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(kerb_options INTERFACE -Wall -Wextra -Wpedantic)
if(KERB_WERROR)
  target_compile_options(kerb_options INTERFACE -Werror)
endif()
if(KERB_SANITIZE)
  target_compile_options(kerb_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kerb_options INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(kerb_options INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)

# A logic library: every .cpp of the folder. Types register themselves from static
# initialisers, which a static archive would drop unless referenced, so the libraries are
# object libraries and kerb_link_game links every one of them.
function(kerb_logic_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} OBJECT ${srcs})
  else()
    add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  target_link_libraries(${name} PUBLIC kerb_options ${ARG_DEPS})
endfunction()

# Links every game library, so that all registered types are present.
function(kerb_link_game target)
  foreach(lib kerb_frontend kerb_race kerb_garage kerb_missions kerb_hud kerb_world kerb_car kerb_core kerb_engine)
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
  target_link_libraries(${target} PRIVATE fmt::fmt nlohmann_json::nlohmann_json glm::glm SQLite::SQLite3 OpenSSL::Crypto kerb_options)
endfunction()
