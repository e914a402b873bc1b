# What `cmake --install` puts beside the programs, and the packages cpack
# makes from it: a Debian package (cpack -G DEB) and, for the Windows build,
# a ZIP of the programs (cpack -G ZIP).
set(PELNOR_DOC_DIR share/doc/pelnor)
set(CPACK_PACKAGE_CONTACT "the Pelnor authors <pelnor@example.org>")

if(WIN32)
  install(FILES README.md LICENSE DESTINATION .)
else()
  # Debian keeps a changelog, compressed with gzip -9n.
  find_program(PELNOR_GZIP gzip)
  configure_file(packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
  if(PELNOR_GZIP)
    set(out ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
    add_custom_command(OUTPUT ${out}
      COMMAND ${PELNOR_GZIP} -9nc ${PROJECT_BINARY_DIR}/packaging/changelog > ${out}
      DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog VERBATIM)
    install(FILES ${out} DESTINATION ${PELNOR_DOC_DIR})
    add_custom_target(pelnor_changelog ALL DEPENDS ${out})
    set(PELNOR_CHANGELOG_FILE ${out})  # made by the build, for the install check
  endif()
  install(FILES README.md DESTINATION ${PELNOR_DOC_DIR})
  # bash completion: bash-completion finds a command's by its name, so the one
  # script is installed under the name of each program built.
  foreach(program IN LISTS PELNOR_PROGRAMS)
    install(FILES packaging/completion/pelnor.bash DESTINATION share/bash-completion/completions RENAME ${program})
  endforeach()
  # Debian's place and name for the license.
  install(FILES LICENSE DESTINATION ${PELNOR_DOC_DIR} RENAME copyright)
endif()

set(CPACK_PACKAGE_NAME pelnor)
set(CPACK_PACKAGE_VENDOR "the Pelnor authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphic libraries to Apple II hi-res files for ProDOS")
set(CPACK_PACKAGE_DESCRIPTION
    "Pelnor converts a graphic library of the Print Shop kind (a .DAT file of\n"
    "88 x 52 monochrome graphics and an optional .NAM file of names) into files\n"
    "an Apple II under ProDOS can use: hi-res sheet images of nine graphics each,\n"
    "and for every named graphic a picture copy, a small hi-res bitmap and its\n"
    "run-length coded form. pelnor-view renders any of these files as a PNG\n"
    "picture, pelnor-disk puts converted libraries onto ProDOS disk images, and\n"
    "pelnor-make makes libraries from libraries, converted folders, clip art\n"
    "and pictures.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Debian: the programs' library dependencies are worked out by dpkg-shlibdeps.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Windows: a ZIP whose files sit in one folder, pelnor-1.0.0-win64/.
if(WIN32)
  set(CPACK_SYSTEM_NAME win64)
endif()

include(CPack)
