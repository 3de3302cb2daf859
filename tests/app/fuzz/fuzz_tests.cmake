# The instance message parser's fuzz target, run for a few seconds.
kovo_add_fuzz_test(app_instancemessage_fuzz TARGET instancemessage_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/instancemessage SECONDS 3)
# The layer scripts' fuzz target, run for a few seconds.
kovo_add_fuzz_test(app_layerscript_fuzz TARGET layerscript_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/layerscript SECONDS 3)
# The update feed reader's fuzz target, run for a few seconds.
kovo_add_fuzz_test(app_updatefeed_fuzz TARGET updatefeed_fuzz
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/updatefeed SECONDS 3)
