# The licences of the embedded faces (fonts/fonts.vrs) go beside system.vrf,
# copied from the Debian packages that supply the faces. A missing package
# fails the configuration, naming it.
foreach(package fonts-liberation2 fonts-dejavu-core)
  set(licence "/usr/share/doc/${package}/copyright")
  if(NOT EXISTS "${licence}")
    message(FATAL_ERROR "The Debian package ${package} is missing (listed in scripts/deps.txt): "
      "its faces are embedded in system.vrf")
  endif()
  configure_file("${licence}" "${VELMORA_RESOURCES}/${package}.copyright" COPYONLY)
endforeach()
