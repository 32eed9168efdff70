# The web front end: `npm ci` from the committed lock into frontend/node_modules (rerun only when
# the lock or package.json changes), then the Vite build into ${KAVEL_FRONTEND_DIST} (rerun only
# when a source, public file or build setting changes). Target `kavel-frontend`.
# npm's cache is one fixed folder beside the engine sources: the lock files carry no download
# addresses, so an unchanged lock then installs without the network.
find_program(KAVEL_NODE node REQUIRED)
find_program(KAVEL_NPM npm REQUIRED)
execute_process(COMMAND ${KAVEL_NODE} --version OUTPUT_VARIABLE kavel_node_version OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE "^v" "" kavel_node_version "${kavel_node_version}")
if(kavel_node_version VERSION_LESS 20.19)
  message(FATAL_ERROR "The front-end build needs Node.js 20.19 or newer; ${KAVEL_NODE} is ${kavel_node_version}")
endif()

set(KAVEL_FRONTEND_SOURCE ${PROJECT_SOURCE_DIR}/frontend)

# Another build folder's front end, used as it is instead of building it again: the fuzz build
# (scripts/fuzz.sh) embeds the one the normal build just made when scripts/test.sh runs both.
set(KAVEL_FRONTEND_FROM "" CACHE PATH "Build folder whose built front end is used instead of building one")
if(KAVEL_FRONTEND_FROM)
  set(KAVEL_FRONTEND_DIST ${KAVEL_FRONTEND_FROM}/frontend-dist CACHE INTERNAL "Folder of the built front end")
  set(KAVEL_FRONTEND_STAMP ${KAVEL_FRONTEND_FROM}/frontend-dist.stamp CACHE INTERNAL "Touched after each front-end build")
  if(NOT EXISTS ${KAVEL_FRONTEND_STAMP})
    message(FATAL_ERROR "KAVEL_FRONTEND_FROM: ${KAVEL_FRONTEND_FROM} holds no built front end")
  endif()
  add_custom_target(kavel-frontend)
  return()
endif()
set(KAVEL_FRONTEND_DIST ${CMAKE_BINARY_DIR}/frontend-dist CACHE INTERNAL "Folder of the built front end")
set(KAVEL_FRONTEND_STAMP ${CMAKE_BINARY_DIR}/frontend-dist.stamp CACHE INTERNAL "Touched after each front-end build")
set(kavel_npm_installed ${KAVEL_FRONTEND_SOURCE}/node_modules/.package-lock.json)

add_custom_command(
  OUTPUT ${kavel_npm_installed}
  COMMAND ${KAVEL_NPM} ci --ignore-scripts --prefer-offline --no-audit --no-fund --cache ${KAVEL_DEPS_DIR}/npm
  WORKING_DIRECTORY ${KAVEL_FRONTEND_SOURCE}
  DEPENDS ${KAVEL_FRONTEND_SOURCE}/package-lock.json ${KAVEL_FRONTEND_SOURCE}/package.json
  COMMENT "Installing the front end's npm packages"
  VERBATIM)

file(GLOB_RECURSE kavel_frontend_sources CONFIGURE_DEPENDS
  ${KAVEL_FRONTEND_SOURCE}/src/* ${KAVEL_FRONTEND_SOURCE}/public/*)
add_custom_command(
  OUTPUT ${KAVEL_FRONTEND_STAMP}
  COMMAND ${CMAKE_COMMAND} -E env KAVEL_FRONTEND_OUT=${KAVEL_FRONTEND_DIST}
          ${KAVEL_NODE} node_modules/vite/bin/vite.js build --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch ${KAVEL_FRONTEND_STAMP}
  WORKING_DIRECTORY ${KAVEL_FRONTEND_SOURCE}
  DEPENDS ${kavel_frontend_sources} ${KAVEL_FRONTEND_SOURCE}/index.html ${KAVEL_FRONTEND_SOURCE}/vite.config.js
          ${kavel_npm_installed}
  COMMENT "Building the front end"
  VERBATIM)
add_custom_target(kavel-frontend ALL DEPENDS ${KAVEL_FRONTEND_STAMP})
