set(foundation_test_sources
  # object root, text, encodings
  # lists, sets, numbers, points, rectangles
  # vectors, matrices, numeric utilities
  # paths, file system, shell services, folders, threads, file access
  # streams, messages, JSON, predictor
)
if(foundation_test_sources)
  kovo_add_test(vd_base_foundation_tests SOURCES ${foundation_test_sources} LINKS vd_base)
endif()
