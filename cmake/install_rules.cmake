# `cmake --install build --prefix DIR`: the tools an installer author needs, in conventional
# places:
#   DIR/bin/launcher                         the launcher, stripped
#   DIR/bin/launcher-pack                    the packing tool
#   DIR/share/tarnwick/verify.jar            the JVM verification class
#   DIR/share/doc/tarnwick/installer-guide.md, README.md
# launcher-pack looks for the launcher beside itself and for verify.jar in ../share/tarnwick,
# so an author packs only their own files.
include(GNUInstallDirs)

install(TARGETS launcher RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Stripped on the way in: the debug information is most of the file, and a shipped
# installer carries the launcher in every copy.
if(CMAKE_STRIP)
  install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/launcher\"
                COMMAND_ERROR_IS_FATAL ANY)")
endif()
install(TARGETS launcher-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(DEFINED VERIFY_JAR_FILE)
  install(FILES ${VERIFY_JAR_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwick)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/docs/installer-guide.md ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)
