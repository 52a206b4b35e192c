# Programs that start many times per command (the command-line tool, and the stand-in tools a
# status run starts ten times over) spend most of a short run in the dynamic loader: binding the
# symbols of the shared C++ runtime, {fmt}, ICU and libcrypto costs several times what `--version`
# or one recorded answer does. Such programs link those libraries statically, so the loader only
# has the C libraries left to bind; everything else keeps the shared ones. Sanitized builds keep
# them too, since the sanitizer runtime expects the shared C++ runtime.

find_library(DREVON_ICU_I18N_ARCHIVE NAMES libicui18n.a REQUIRED)
find_library(DREVON_ICU_UC_ARCHIVE NAMES libicuuc.a REQUIRED)
find_library(DREVON_ICU_DATA_ARCHIVE NAMES libicudata.a REQUIRED)
find_library(DREVON_CRYPTO_ARCHIVE NAMES libcrypto.a REQUIRED)

add_library(drevon_format_library STATIC EXCLUDE_FROM_ALL "${PROJECT_SOURCE_DIR}/cmake/FormatLibrary.cpp")
target_include_directories(drevon_format_library PRIVATE $<TARGET_PROPERTY:fmt::fmt,INTERFACE_INCLUDE_DIRECTORIES>)

# {fmt}, ICU and libcrypto as the program being linked wants them: static for a quick-start
# program, shared for everything else (and for compiling the libraries).
add_library(drevon_runtime_libraries INTERFACE)
set(quick "$<BOOL:$<TARGET_PROPERTY:DREVON_QUICK_START>>")
target_link_libraries(drevon_runtime_libraries INTERFACE
  "$<$<NOT:${quick}>:fmt::fmt;ICU::uc;ICU::i18n;OpenSSL::Crypto>"
  "$<${quick}:drevon_format_library;${DREVON_ICU_I18N_ARCHIVE};${DREVON_ICU_UC_ARCHIVE};${DREVON_ICU_DATA_ARCHIVE};${DREVON_CRYPTO_ARCHIVE};${CMAKE_DL_LIBS}>")

function(drevon_quick_start target)
  if(DREVON_SANITIZE)
    return()
  endif()
  set_target_properties(${target} PROPERTIES DREVON_QUICK_START ON)
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc "LINKER:-O1" "LINKER:-z,pack-relative-relocs")
endfunction()
