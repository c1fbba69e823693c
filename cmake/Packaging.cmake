# Install rules beyond the command-line tool's own, its man page, and the
# Debian package. Included once both front ends are defined.

include(GNUInstallDirs)

# The program's identity outside the binaries. The one-line description is
# the project's own (PROJECT_DESCRIPTION); SIEVELINE_COMMENTS is the longer
# text that goes with it.
set(SIEVELINE_APP_ID org.sieveline.Sieveline)
set(SIEVELINE_COMMENTS "Can cut garbage from files")
set(SIEVELINE_VENDOR "Sieveline developers")

# The window program, and what puts it in a desktop's menu. Without the
# window there is nothing for the menu entry to start.
if(TARGET sieveline)
  install(TARGETS sieveline RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  set(desktop_dir ${PROJECT_SOURCE_DIR}/ui/desktop)
  set(desktop_out ${PROJECT_BINARY_DIR}/desktop)
  configure_file(${desktop_dir}/sieveline.desktop.in
                 ${desktop_out}/${SIEVELINE_APP_ID}.desktop @ONLY)
  configure_file(${desktop_dir}/sieveline.metainfo.xml.in
                 ${desktop_out}/${SIEVELINE_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${desktop_out}/${SIEVELINE_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${desktop_out}/${SIEVELINE_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The menu shows the very picture the window carries, and a scalable
  # drawing of it for larger sizes.
  set(icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${PROJECT_SOURCE_DIR}/ui/icons/sieveline-32.png
          DESTINATION ${icon_dir}/32x32/apps RENAME sieveline.png)
  install(FILES ${desktop_dir}/sieveline.svg
          DESTINATION ${icon_dir}/scalable/apps)
endif()

# The man page is made from the built tool's --help and --version, so it
# cannot drift from what the tool says of itself.
if(TARGET sieveline-cli)
  find_program(HELP2MAN help2man REQUIRED)
  find_program(GZIP gzip REQUIRED)
  set(man_page ${PROJECT_BINARY_DIR}/man/sieveline-cli.1)
  add_custom_command(
    OUTPUT ${man_page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${HELP2MAN} --no-info --section=1
            "--name=${PROJECT_DESCRIPTION}" --output=${man_page}
            $<TARGET_FILE:sieveline-cli>
    # -n keeps the time stamp out, so equal pages give equal packages.
    COMMAND ${GZIP} -9nf ${man_page}
    DEPENDS sieveline-cli
    COMMENT "Generating the sieveline-cli man page"
    VERBATIM)
  add_custom_target(sieveline-cli-man ALL DEPENDS ${man_page}.gz)
  install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# cpack -G DEB. The packaging tools work out the shared-library
# dependencies from the installed binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sieveline)
# The default version stops at the patch number; the fourth belongs to it.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${SIEVELINE_VENDOR})
set(CPACK_PACKAGE_CONTACT "${SIEVELINE_VENDOR} <devel@sieveline.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION ${SIEVELINE_COMMENTS})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
