set(foundation_test_sources
  # object root, text, encodings
  foundation/vd_object_test.cpp
  foundation/vd_string_test.cpp
  foundation/vd_stringlist_test.cpp
  foundation/vd_arraylist_test.cpp
  foundation/vd_set_test.cpp
  # lists, sets, numbers, points, rectangles
  foundation/vd_encoding_test.cpp
  foundation/vd_number_test.cpp
  foundation/vd_point_test.cpp
  foundation/vd_rect_test.cpp
  # vectors, matrices, numeric utilities
  foundation/vd_vector2_test.cpp
  foundation/vd_vector3_test.cpp
  foundation/vd_bbox_test.cpp
  foundation/vd_matrix_test.cpp
  foundation/vd_colorvector_test.cpp
  foundation/vd_statics_test.cpp
  foundation/vd_numeric_test.cpp
  foundation/vd_rand15_test.cpp
  foundation/mersennetwister_test.cpp
  foundation/arclengthtable_test.cpp
  foundation/vd_thread_test.cpp
  foundation/vd_locker_test.cpp
  foundation/vd_stopwatch_test.cpp
  foundation/vd_frameratemeter_test.cpp
  # paths, file system, shell services, folders, threads, file access
  foundation/vd_path_test.cpp
  foundation/vd_path_files_test.cpp
  foundation/vd_shell_test.cpp
  foundation/vd_diriterator_test.cpp
  foundation/vd_folderlistiterator_test.cpp
  foundation/vd_secureaccess_test.cpp
  foundation/vd_fileref_test.cpp
  foundation/vd_documentkinds_test.cpp
  foundation/vd_userprefs_test.cpp
  # streams, messages, JSON, predictor
  foundation/vd_iostream_test.cpp
  foundation/vd_iostreamlines_test.cpp
  foundation/vd_filestream_test.cpp
  foundation/vd_memstream_test.cpp
  foundation/predictordecoder_test.cpp
  foundation/vd_alerthook_test.cpp
  foundation/vd_message_test.cpp
  foundation/vd_jsonreader_test.cpp
  foundation/vd_jsonskipper_test.cpp
  foundation/vd_jsonwriter_test.cpp
  foundation/vd_jsonsnapshot_test.cpp
  # delivery, observers, operations, errors, file operations
  foundation/vd_error_test.cpp
  foundation/vd_notificationcenter_test.cpp
  foundation/vd_dragdescription_test.cpp
  foundation/vd_observerlist_test.cpp
  foundation/vd_operation_test.cpp
  foundation/vd_operationqueue_test.cpp
  foundation/vd_fileoperation_test.cpp
  foundation/vd_fileop_test_test.cpp
)
if(foundation_test_sources)
  kovo_add_test(vd_base_foundation_tests SOURCES ${foundation_test_sources} LINKS vd_base)
endif()
