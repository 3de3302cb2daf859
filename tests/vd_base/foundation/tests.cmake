set(foundation_test_sources
  # object root, text, lists
  # encodings, numbers, points, rectangles
  # vectors, matrices, numeric utilities
)
if(foundation_test_sources)
  kovo_add_test(vd_base_foundation_tests SOURCES ${foundation_test_sources} LINKS vd_base)
endif()
