# The Debian package: `cpack -G DEB` in a Linux build tree writes vellorin_<version>_<arch>.deb with
# everything the install rules of packaging/linux put under /usr. The libraries' packages come from
# dpkg-shlibdeps; what the game opens at run time without linking it is listed here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vellorin developers")
set(CPACK_PACKAGE_CONTACT "The Vellorin developers <vellorin@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "box-pushing puzzle game")
# Debian wants the long description's lines shorter than 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Seen from above, you walk over a board of 20 by 20 cells and push boxes
onto the glowing aim cells, one at a time. Walls stop you; a box, or a
grooved moving wall, moves one cell when you push it, and never two in a
row. Each level screen shows a level code that takes you straight back to
that level later.

The package also holds vellorin-levels, which turns level text into level
files, solves, checks and draws levels, vellorin-dxg for the image-set
files, and vellorin-headless, which plays the game from a script without a
screen.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VELLORIN_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The menu's text (fontconfig's stand-in for Arial) and the General MIDI soundfont the music plays
# through (the small one first). The open dialog of Load Custom Level is the desktop's own file-chooser
# portal, which every desktop brings; without one the game falls back to zenity or kdialog, or says
# what to install. Those are only suggested: zenity alone would bring GTK 3 and WebKitGTK to a
# minimal system (docs/install.md has the figures).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, timgm6mb-soundfont | sf3-soundfont-gm | sf2-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-desktop-portal-gtk | xdg-desktop-portal-kde, zenity | kdialog")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
