target_sources(vd_base PRIVATE
  # object root, text, encodings
  # lists, sets, numbers, points, rectangles
  # vectors, matrices, numeric utilities
  # paths, file system, shell services, folders, threads, file access
  # streams, messages, JSON, predictor
)
