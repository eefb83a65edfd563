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
set(STUNTCAR_SIBLING_APP_ID "com.stuntcar.duro" CACHE STRING "Store identifier of the promoted sibling app")
set(STUNTCAR_DEVELOPER_URL "http://127.0.0.1:8777/store/developer" CACHE STRING "Publisher's developer page")
# Default ad units: the first network's published test units, the second network's own placements,
# and the own units of the extra ad component (Demo). The ad configuration fetched at start-up
# overrides the managers' units.
set(STUNTCAR_ADMOB_BANNER_ID "ca-app-pub-3940256099942544/6300978111" CACHE STRING "Ad network: default banner unit")
set(STUNTCAR_ADMOB_INTERSTITIAL_ID "ca-app-pub-3940256099942544/1033173712" CACHE STRING "Ad network: default interstitial unit")
set(STUNTCAR_ADMOB_REWARDED_ID "ca-app-pub-3940256099942544/5224354917" CACHE STRING "Ad network: default rewarded unit")
set(STUNTCAR_ADMOB_NATIVE_ID "ca-app-pub-3940256099942544/2247696110" CACHE STRING "Ad network: default native unit")
set(STUNTCAR_FB_BANNER_ID "100000000000001_300000000000001" CACHE STRING "Social network: default banner placement")
set(STUNTCAR_FB_INTERSTITIAL_ID "100000000000001_300000000000002" CACHE STRING "Social network: default interstitial placement")
set(STUNTCAR_FB_REWARDED_ID "100000000000001_300000000000003" CACHE STRING "Social network: default rewarded-video placement")
set(STUNTCAR_DEMO_BANNER_ID "ca-app-pub-1000000000000001/1000000001" CACHE STRING "Extra ad component: own banner unit")
set(STUNTCAR_DEMO_INTERSTITIAL_ID "ca-app-pub-1000000000000001/1000000002" CACHE STRING "Extra ad component: own interstitial unit")
set(STUNTCAR_DEMO_REWARDED_ID "ca-app-pub-1000000000000001/1000000003" CACHE STRING "Extra ad component: own rewarded unit")
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
