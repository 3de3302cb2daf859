target_sources(vd_base PRIVATE
  # object root, text, lists
  # encodings, numbers, points, rectangles
  # vectors, matrices, numeric utilities
)
