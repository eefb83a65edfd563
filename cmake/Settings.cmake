# Settings of the build: hosts, identifiers and store addresses, compiled into one header.
# Every host points at the local services (services/) by default.
set(STUNTCAR_SERVICES_URL "http://127.0.0.1:8777" CACHE STRING "Base URL of the local services")
set(STUNTCAR_PROBE_URL "${STUNTCAR_SERVICES_URL}/" CACHE STRING "Connectivity probe page")
set(STUNTCAR_AD_CONFIG_HOST "${STUNTCAR_SERVICES_URL}" CACHE STRING "Ad configuration host")
set(STUNTCAR_FEED_HOST "${STUNTCAR_SERVICES_URL}" CACHE STRING "Promotion feed host")
set(STUNTCAR_REWARD_HOST "${STUNTCAR_SERVICES_URL}" CACHE STRING "Reward server host")
set(STUNTCAR_PACKAGE_ID "com.stuntcar.extreme" CACHE STRING "Application package identifier")
set(STUNTCAR_PRODUCT_NAME "Stunt Car Extreme" CACHE STRING "Product name")
set(STUNTCAR_STORE_URL "http://127.0.0.1:8777/store/details?id=" CACHE STRING "Store page of an app, followed by its identifier")
set(STUNTCAR_DEVELOPER_URL "http://127.0.0.1:8777/store/developer" CACHE STRING "Publisher's developer page")
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
