# Install rules and the Debian package: the two programs, the desktop entry, the icon in the
# hicolor theme, the AppStream metainfo and the man pages. Included after src/, so that each rule
# follows the targets that exist (vorlane-cli alone when the window is not built).
include(GNUInstallDirs)

# The desktop entry, the metainfo and the icon all carry this name; desktops match them by it.
set(VORLANE_APP_ID example.tessaly.Vorlane)
set(VORLANE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(VORLANE_ICON_SIZES 16 32 48 64 128 256)

# Man pages go out gzipped, as Debian's policy asks; the version comes from the project.
find_program(VORLANE_GZIP gzip)
function(vorlane_install_man_page name)
  set(page ${PROJECT_BINARY_DIR}/man/${name}.1)
  configure_file(${VORLANE_PACKAGING_DIR}/${name}.1.in ${page} @ONLY)
  if(VORLANE_GZIP)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${VORLANE_GZIP} -9 -n -k -f ${page}
      DEPENDS ${page}
      COMMENT "Compressing the man page ${name}.1")
    add_custom_target(${name}_man_page ALL DEPENDS ${page}.gz)
    set(page ${page}.gz)
  endif()
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

if(TARGET vorlane-cli)
  install(TARGETS vorlane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(UNIX)
    vorlane_install_man_page(vorlane-cli)
  endif()
endif()

if(TARGET vorlane)
  install(TARGETS vorlane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(UNIX AND NOT APPLE)
    vorlane_install_man_page(vorlane)

    install(FILES ${VORLANE_PACKAGING_DIR}/${VORLANE_APP_ID}.desktop
      DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

    configure_file(${VORLANE_PACKAGING_DIR}/${VORLANE_APP_ID}.metainfo.xml.in
      ${PROJECT_BINARY_DIR}/${VORLANE_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${VORLANE_APP_ID}.metainfo.xml
      DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

    # One drawing, src/ui/resources/vorlane.svg. The window's own 16 and 32 px renderings sit next
    # to it; the larger ones are in packaging/icons (scripts/render-icons makes them all).
    set(icon_theme_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
    install(FILES ${PROJECT_SOURCE_DIR}/src/ui/resources/vorlane.svg
      DESTINATION ${icon_theme_dir}/scalable/apps RENAME ${VORLANE_APP_ID}.svg)
    foreach(size IN LISTS VORLANE_ICON_SIZES)
      set(png ${VORLANE_PACKAGING_DIR}/icons/vorlane-${size}.png)
      if(NOT EXISTS ${png})
        set(png ${PROJECT_SOURCE_DIR}/src/ui/resources/vorlane-${size}.png)
      endif()
      install(FILES ${png} DESTINATION ${icon_theme_dir}/${size}x${size}/apps RENAME ${VORLANE_APP_ID}.png)
    endforeach()
  endif()
endif()

# The Debian package: `make package`, or `cpack -G DEB` in a build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlane)
set(CPACK_PACKAGE_VENDOR Tessaly)
set(CPACK_PACKAGE_CONTACT "Tessaly <support@tessaly.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://www.tessaly.example/)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sitemap.xml writer for websites mirrored in a local folder")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorlane writes a correct sitemap.xml (Sitemaps protocol 0.9) for a website from the local
folder that mirrors it, without contacting the site. Folders, files and wildcard patterns can be
left out, and each entry can carry a last-modified date, a change frequency and a priority. Each
website's settings are kept as a small profile.
.
The package holds the Qt window, vorlane, and vorlane-cli, which regenerates the saved websites'
sitemaps from cron jobs and deploy scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (Qt 6, the C++ runtime) become the package's dependencies, with
# the versions they need; dpkg-shlibdeps (dpkg-dev) works them out.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is loaded only when IndexNow is told (see http_post.cpp), so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
