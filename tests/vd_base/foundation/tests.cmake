kovo_add_test(vd_base_foundation_tests
  SOURCES
    # object root, text, lists
    # encodings, numbers, points, rectangles
    # vectors, matrices, numeric utilities
  LINKS vd_base)
