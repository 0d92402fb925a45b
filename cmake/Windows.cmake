# The Windows programs, cross-built with mingw-w64 (scripts/build-windows): the saver
# Sylvara.exe (copied as Sylvara.scr), the settings dialog config.exe and the pack tool
# pack.exe, with the packs beside them. SDL 1.2 is the static library that the build script
# made from Debian's source; pictures are decoded by stb_image behind SDL_image's IMG_Load_RW
# (src/platform/win32/include/SDL_image.h). The runtime is linked statically, so the programs
# import only system DLLs. The packs come from the native build (SYLVARA_PACK_DIR).
set(SYLVARA_SDL_PREFIX "" CACHE PATH "Prefix of the mingw-w64 build of SDL 1.2")
set(SYLVARA_PACK_DIR "" CACHE PATH "Folder holding the five packs and preview.ppk")
set(SYLVARA_WINDOWS_TREE ${CMAKE_BINARY_DIR}/sylvara CACHE PATH "Where the Windows programs go")
set(SYLVARA_STB_INCLUDE /usr/include/stb CACHE PATH "Folder holding stb_image.h (Debian libstb-dev)")
if(NOT EXISTS ${SYLVARA_SDL_PREFIX}/lib/libSDL.a)
    message(FATAL_ERROR "SYLVARA_SDL_PREFIX must name the SDL 1.2 prefix that scripts/build-windows makes")
endif()
file(MAKE_DIRECTORY ${SYLVARA_WINDOWS_TREE})

# -s: the symbols stay in the objects that the packages carry for relinking.
add_link_options(-static -s)

# Every program carries resources made here from the project's own data: the leaf icon that
# the native artwork tool draws (SYLVARA_ICON), the version information from the one project
# version, and for the saver and the dialog the application manifest; the saver also carries
# its name as string 1, which the Screen Saver settings list shows.
set(SYLVARA_ICON "" CACHE FILEPATH "The programs' icon (.ico) that the native sylvara_icon target draws")
if(NOT EXISTS "${SYLVARA_ICON}")
    message(FATAL_ERROR "SYLVARA_ICON must name the icon that the native build's sylvara_icon target draws")
endif()
enable_language(RC)
set(SYLVARA_COPYRIGHT "Copyright (c) 2026 Sylvara developers")
set(SYLVARA_VERSION_QUAD "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(SYLVARA_VERSION_QUAD_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
# The packaging reads the version from here (scripts/package-windows).
file(WRITE ${CMAKE_BINARY_DIR}/version.txt "${PROJECT_VERSION}\n")
set(resourceDir ${CMAKE_BINARY_DIR}/resources)

# sylvara_windows_resources(TARGET FILE DESCRIPTION [MANIFEST] [SCREENSAVER_NAME])
function(sylvara_windows_resources target fileName description)
    set(SYLVARA_RC_NAME ${target})
    set(SYLVARA_RC_FILE ${fileName})
    set(SYLVARA_RC_DESCRIPTION ${description})
    set(SYLVARA_RC_EXTRA "")
    if("MANIFEST" IN_LIST ARGN)
        set(SYLVARA_MANIFEST_NAME ${target})
        set(SYLVARA_MANIFEST_DESCRIPTION ${description})
        configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/sylvara.manifest.in
            ${resourceDir}/${target}.manifest @ONLY)
        string(APPEND SYLVARA_RC_EXTRA
            "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${resourceDir}/${target}.manifest\"\n")
    endif()
    if("SCREENSAVER_NAME" IN_LIST ARGN)
        string(APPEND SYLVARA_RC_EXTRA "STRINGTABLE\nBEGIN\n    1 \"Sylvara\"\nEND\n")
    endif()
    configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/program.rc.in ${resourceDir}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${resourceDir}/${target}.rc)
    set_property(SOURCE ${resourceDir}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS ${SYLVARA_ICON})
endfunction()

add_library(sylvara_core STATIC ${SYLVARA_SOURCES})
target_include_directories(sylvara_core PUBLIC
    ${CMAKE_SOURCE_DIR}/src
    ${SYLVARA_PLATFORM_DIR}/include
    ${SYLVARA_SDL_PREFIX}/include/SDL)
# stb_image's own warnings are not ours: it is read as a system header.
set_property(SOURCE ${SYLVARA_PLATFORM_DIR}/image_decoder_win32.cpp APPEND PROPERTY COMPILE_OPTIONS
    -isystem ${SYLVARA_STB_INCLUDE})
target_link_libraries(sylvara_core PUBLIC ${SYLVARA_SDL_PREFIX}/lib/libSDL.a
    opengl32 glu32 user32 gdi32 winmm dxguid shell32 advapi32)

add_executable(Sylvara WIN32 ${CMAKE_SOURCE_DIR}/src/shell/main.cpp)
target_link_libraries(Sylvara PRIVATE sylvara_core)
sylvara_windows_resources(Sylvara Sylvara.scr "Sylvara screensaver" MANIFEST SCREENSAVER_NAME)
set_target_properties(Sylvara PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SYLVARA_WINDOWS_TREE})
# Windows lists screensavers by the .scr suffix; the saver is the same executable.
add_custom_command(TARGET Sylvara POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Sylvara> ${SYLVARA_WINDOWS_TREE}/Sylvara.scr
    VERBATIM)

add_library(sylvara_config STATIC
    ${CMAKE_SOURCE_DIR}/tools/config/config.cpp
    ${CMAKE_SOURCE_DIR}/tools/config/config_options.cpp
    ${CMAKE_SOURCE_DIR}/tools/config/xscreensaver_list.cpp
    ${CMAKE_SOURCE_DIR}/tools/config/config_dialog_win32.cpp)
target_link_libraries(sylvara_config PUBLIC sylvara_core)
add_executable(config WIN32 ${CMAKE_SOURCE_DIR}/tools/config/config_main_win32.cpp)
target_link_libraries(config PRIVATE sylvara_config)
sylvara_windows_resources(config config.exe "Sylvara settings" MANIFEST)
set_target_properties(config PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SYLVARA_WINDOWS_TREE})

add_executable(pack ${CMAKE_SOURCE_DIR}/tools/pack/pack_tool.cpp)
target_link_libraries(pack PRIVATE sylvara_core)
sylvara_windows_resources(pack pack.exe "Sylvara pack tool")
set_target_properties(pack PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SYLVARA_WINDOWS_TREE})

if(SYLVARA_PACK_DIR)
    set(packNames main.pak clock.pak calendar.pak utils.pak debug.pak preview.ppk)
    set(packCopies "")
    foreach(name ${packNames})
        add_custom_command(OUTPUT ${SYLVARA_WINDOWS_TREE}/${name}
            COMMAND ${CMAKE_COMMAND} -E copy ${SYLVARA_PACK_DIR}/${name} ${SYLVARA_WINDOWS_TREE}/${name}
            DEPENDS ${SYLVARA_PACK_DIR}/${name}
            VERBATIM)
        list(APPEND packCopies ${SYLVARA_WINDOWS_TREE}/${name})
    endforeach()
    add_custom_target(sylvara_packs ALL DEPENDS ${packCopies})
endif()

# Programs that the Wine tests run (scripts/test-windows); not installed.
if(SYLVARA_BUILD_TESTS)
    set(testDir ${CMAKE_SOURCE_DIR}/tests/win32)
    add_executable(picture_checksums ${testDir}/picture_checksums.cpp)
    target_link_libraries(picture_checksums PRIVATE sylvara_core)
    add_executable(config_dialog_tests ${testDir}/config_dialog_test.cpp)
    target_link_libraries(config_dialog_tests PRIVATE sylvara_config)
    set_target_properties(picture_checksums config_dialog_tests PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()
