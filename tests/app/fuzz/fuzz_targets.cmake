# The instance message parser under libFuzzer, from the application's own source.
kovo_add_fuzzer(instancemessage_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/instancemessage_fuzz.cpp
          ${KOVO_SOURCE_DIR}/app/application/instancemessages.cpp
  LINKS vd_guibase)
target_include_directories(instancemessage_fuzz PRIVATE ${KOVO_SOURCE_DIR}/app)

# The main window's sources compiled by clang as well: gcc accepts constructs clang refuses
# (a constexpr table over a value that is only const), and the sanitizer build uses clang.
file(GLOB kovo_window_sources CONFIGURE_DEPENDS ${KOVO_SOURCE_DIR}/app/mainwindow/*.cpp
  ${KOVO_SOURCE_DIR}/app/panels/layers/layerwnd*.cpp)
add_library(kovo_window_clang_check OBJECT ${kovo_window_sources})
target_include_directories(kovo_window_clang_check PRIVATE ${KOVO_SOURCE_DIR}/app
                           ${LUA52_INCLUDE_DIR})
target_link_libraries(kovo_window_clang_check PRIVATE library lib_kovo vd_guibase vd_widgets
                      vd_media vd_lua)

# Layer scripts under libFuzzer: the input is the script every layer of a small document runs
# while two of its frames are rendered.
kovo_add_fuzzer(layerscript_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/layerscript_fuzz.cpp
                LINKS kovo_scripting)
target_compile_definitions(layerscript_fuzz PRIVATE
  KOVO_LAYERSCRIPT_FUZZ_DOCUMENT="${KOVO_SOURCE_DIR}/tests/lib_kovo/fuzz/corpus/json/sample.kovoproj")

# The update checker's feed reader under libFuzzer, from the application's own source.
kovo_add_fuzzer(updatefeed_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/updatefeed_fuzz.cpp
          ${KOVO_SOURCE_DIR}/app/application/updatechecker.cpp
  LINKS vd_widgets)
target_include_directories(updatefeed_fuzz PRIVATE ${KOVO_SOURCE_DIR}/app)
pkg_check_modules(KOVO_FUZZ_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(KOVO_FUZZ_EXPAT REQUIRED IMPORTED_TARGET expat)
target_include_directories(updatefeed_fuzz PRIVATE ${KOVO_FUZZ_CURL_INCLUDE_DIRS})
target_compile_definitions(updatefeed_fuzz PRIVATE KOVO_CURL_SONAME="libcurl.so.4")
target_link_libraries(updatefeed_fuzz PRIVATE PkgConfig::KOVO_FUZZ_EXPAT)
