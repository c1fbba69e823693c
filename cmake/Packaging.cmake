# SPDX-License-Identifier: GPL-3.0-or-later
# Install rules beyond the command-line tool's own, the manual pages, the
# package's documentation, and the Debian package. Included once both front
# ends are defined.

include(GNUInstallDirs)

# The program's identity outside the binaries. The one-line description is
# the project's own (PROJECT_DESCRIPTION); SIEVELINE_COMMENTS is the longer
# text that goes with it.
set(SIEVELINE_APP_ID org.sieveline.Sieveline)
set(SIEVELINE_COMMENTS "Cuts long text files into sessions by a start mark")
# The same in Russian, for the menu and the software centres of a Russian
# desktop.
set(SIEVELINE_DESCRIPTION_RU "Фильтр для текстовых файлов")
set(SIEVELINE_COMMENTS_RU "Делит длинные текстовые файлы на сессии по метке начала")
# What the software centres show of it, a paragraph in each language.
set(SIEVELINE_ABOUT "Sieveline reads a long plain-text digest in UTF-8 or one of six Cyrillic \
encodings and cuts it into sessions: each begins at a line that holds a start mark and ends at \
a date line or at an end mark. The window shows one session at a time, finds the sessions \
that hold a text (in any case, or matching a pattern), lists the sessions beside it and \
remembers where you were in each file; it writes every session, or those found, into a new \
file, or a cleaned copy of the whole file without the lines that hold a given text.")
set(SIEVELINE_ABOUT_RU "Sieveline читает длинный текстовый дайджест в UTF-8 или в одной из шести \
кириллических кодировок и делит его на сессии: каждая начинается строкой с меткой начала и \
кончается строкой с датой или меткой конца. Окно показывает по одной сессии, находит сессии с \
заданным текстом (в любом регистре или по шаблону), показывает список сессий рядом и помнит, где \
вы остановились в каждом файле; оно записывает все сессии или найденные в новый файл или \
очищенную копию файла без строк с заданным текстом.")
set(SIEVELINE_VENDOR "Sieveline developers")
set(SIEVELINE_CONTACT "${SIEVELINE_VENDOR} <developers@sieveline.org>")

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

find_program(GZIP gzip REQUIRED)
set(doc_dir ${PROJECT_SOURCE_DIR}/doc)
set(doc_out ${PROJECT_BINARY_DIR}/doc)

# The newest entry of the changelog dates the release; the manual pages carry
# its date, so a page changes only with a release, never with a rebuild.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${doc_dir}/changelog)
file(STRINGS ${doc_dir}/changelog sign_offs REGEX "^ -- ")
list(GET sign_offs 0 newest)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(month -1)
if(newest MATCHES ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  set(year ${CMAKE_MATCH_3})
  list(FIND months ${CMAKE_MATCH_2} month)
  string(REGEX REPLACE "^([0-9])$" "0\\1" day ${CMAKE_MATCH_1})
endif()
if(month LESS 0)
  message(FATAL_ERROR "doc/changelog: no date in the newest sign-off line: ${newest}")
endif()
math(EXPR month "${month} + 1")
string(REGEX REPLACE "^([0-9])$" "0\\1" month ${month})
set(SIEVELINE_MAN_DATE ${year}-${month}-${day})
set(SIEVELINE_MAN_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
# The Latin stand-ins for Cyrillic, the same in every page.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${doc_dir}/cyrillic.roff)
file(STRINGS ${doc_dir}/cyrillic.roff fallbacks REGEX "^\\.fchar ")
list(JOIN fallbacks "\n" SIEVELINE_MAN_FALLBACKS)

# gzip_file(TARGET OUT SOURCE): OUT.gz made from SOURCE at build time, packed
# as Debian's tools pack documentation: at the highest compression, and with
# no name or time stamp inside (-n), so equal files give equal packages.
function(gzip_file target out source)
  add_custom_command(
    OUTPUT ${out}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${out}
    COMMAND ${GZIP} -9nf ${out}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out}.gz)
endfunction()

# The manual pages are written by hand in roff rather than made from --help,
# so each can say what a summary of the options cannot (presets, outputs,
# examples), the window's page needs no run of the window, and the build
# runs no program it has just built. The install checks compare the tool's
# page with its --help.
set(man_pages sieveline-cli)
if(TARGET sieveline)
  list(APPEND man_pages sieveline)
endif()
foreach(page IN LISTS man_pages)
  configure_file(${doc_dir}/${page}.1.in ${doc_out}/src/${page}.1 @ONLY)
  gzip_file(${page}-man ${doc_out}/man1/${page}.1 ${doc_out}/src/${page}.1)
  install(FILES ${doc_out}/man1/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# What Debian wants beside every package's files, the copyright in its
# machine-readable form and the changelog, and the example digest that the
# tool's manual page works on. The folder is named after the package, not
# after the project (CMAKE_INSTALL_DOCDIR would say "Sieveline").
set(package_doc ${CMAKE_INSTALL_DATADIR}/doc/sieveline)
configure_file(${doc_dir}/copyright.in ${doc_out}/copyright @ONLY)
gzip_file(sieveline-changelog ${doc_out}/changelog ${doc_dir}/changelog)
install(FILES ${doc_out}/copyright ${doc_out}/changelog.gz DESTINATION ${package_doc})
install(FILES ${PROJECT_SOURCE_DIR}/examples/CCat_Anek.txt ${PROJECT_SOURCE_DIR}/examples/presets.toml
  DESTINATION ${package_doc}/examples)

# cpack -G DEB. The packaging tools work out the shared-library
# dependencies from the installed binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sieveline)
# The default version stops at the patch number; the fourth belongs to it.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${SIEVELINE_VENDOR})
set(CPACK_PACKAGE_CONTACT ${SIEVELINE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# What apt shows of the package: the comment, then what the package holds.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "${SIEVELINE_COMMENTS}. It reads\n"
  "a long plain-text digest in UTF-8, Windows-1251, KOI8-R, KOI8-U, IBM866,\n"
  "ISO-8859-5 or Mac Cyrillic (detected, or chosen) and cuts it into\n"
  "sessions: each begins at a line that holds a start mark and ends at a\n"
  "date line or at an end mark. Its window shows one session at a time,\n"
  "finds the sessions that hold a text (in any case, or matching a\n"
  "pattern), lists the sessions beside it and remembers where the reader\n"
  "was in each file; it writes every session, or those found, into a new\n"
  "file (the export), or the whole\n"
  "file without the lines that hold a given text (the cleaned copy). The\n"
  "command-line tool sieveline-cli runs the same commands from a script.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's fixed layout is measured in Liberation Sans; the libraries
# the binaries need are added to this.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation)
# Qt's own Russian texts: the file dialog's and the standard buttons' on a
# Russian desktop. The program works without them, in English there. The
# Russian dictionary of the find's word forms: without it only that search
# fails, naming the file.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, hunspell-ru")
include(CPack)
