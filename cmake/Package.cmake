# The Debian package: cmake --build build --target package makes build/brisu_<version>_amd64.deb
# with the layout of cmake --install under /usr, plus the copyright and changelog Debian
# asks for in /usr/share/doc/brisu/. The icon, desktop-entry and MIME caches are brought
# up to date by the file triggers of hicolor-icon-theme, desktop-file-utils and
# shared-mime-info, so the package needs no maintainer scripts of its own.
set(brisu_package_folder ${CMAKE_CURRENT_LIST_DIR}/../resources/package)

install(FILES ${brisu_package_folder}/copyright DESTINATION share/doc/brisu)
configure_file(${brisu_package_folder}/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
                   COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/package/changelog
                   DEPENDS ${CMAKE_BINARY_DIR}/package/changelog
                   VERBATIM)
add_custom_target(brisu_package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz DESTINATION share/doc/brisu)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brisu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Olvanu! Tandiro")
# The project has no public address yet: a placeholder that lintian accepts, to be replaced
# (with the copyright file's) before the package is published. No Homepage for the same reason.
set(CPACK_PACKAGE_CONTACT "Olvanu! Tandiro developers <brisu@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen photo slide shows with transitions and music")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the shared libraries the programs and plug-ins are linked with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# FluidSynth's General MIDI soundfont plays the MIDI sounds; Comic Neue is the captions'
# face; the demo album's photographs come from mate-backgrounds; Qt's Italian texts name
# the dialogs' standard buttons; Qt's Wayland platform shows the show natively on Wayland
# (without it, through XWayland).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "timgm6mb-soundfont | sf3-soundfont-gm | sf2-soundfont-gm, fonts-comic-neue, mate-backgrounds, qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# CPack writes a postinst and a postrm calling ldconfig when shared objects lie under
# /usr/lib, as the plug-ins in /usr/lib/brisu/ do; they are loaded by path, so the linker's
# cache has nothing to learn. Naming scripts of our own stops that, and these do not exist
# ("missing file" in cpack's output), so the package has no maintainer scripts at all.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${brisu_package_folder}/none/postinst ${brisu_package_folder}/none/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description; CPack puts the summary above it and a blank before every line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Brisu (Olvanu! Tandiro) takes over the screen and shows the photos of an
album one after another: true-colour, scaled to the chosen size, framed in
white and captioned with their title, date and note, with one of ten
transition effects (dissolve, wipe, scroll, blinds, grid and more) as a photo
leaves and as the next one enters, on a timer or by hand, with a WAV, MIDI or
other music file in the background.
.
An album is a plain slide-list file that names the pictures (JPEG, PNG, GIF,
TIFF, WebP, BMP, HEIC/HEIF, AVIF, JPEG XL, camera RAW) and their captions. A
control bar, a settings sheet with a live preview of the effects, and copying
of the album's photos into a folder come with it, and brisu-render runs the
pictures, effects and albums on the command line, up to recording a whole show
as a video.")
include(CPack)
