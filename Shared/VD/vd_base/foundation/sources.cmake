target_sources(vd_base PRIVATE
  # object root, text, encodings
  foundation/vd_object.cpp
  foundation/vd_string.cpp
  foundation/vd_stringlist.cpp
  foundation/vd_pathlist.cpp
  foundation/vd_argumentlist.cpp
  foundation/vd_arraylist.cpp
  foundation/vd_set.cpp
  # lists, sets, numbers, points, rectangles
  foundation/vd_encoding.cpp
  foundation/vd_number.cpp
  foundation/vd_point.cpp
  foundation/vd_rect.cpp
  # vectors, matrices, numeric utilities
  foundation/vd_vector2.cpp
  foundation/vd_vector3.cpp
  foundation/vd_bbox.cpp
  foundation/vd_matrix.cpp
  foundation/vd_colorvector.cpp
  foundation/vd_statics.cpp
  foundation/vd_numeric.cpp
  foundation/vd_rand15.cpp
  foundation/mersennetwister.cpp
  foundation/arclengthtable.cpp
  foundation/vd_thread.cpp
  foundation/vd_locker.cpp
  foundation/vd_mutexlock.cpp
  foundation/vd_stopwatch.cpp
  foundation/vd_frameratemeter.cpp
  # paths, file system, shell services, folders, threads, file access
  foundation/vd_path.cpp
  foundation/vd_userprefs.cpp
  foundation/vd_documentkinds.cpp
  foundation/vd_shell.cpp
  foundation/vd_diriterator.cpp
  foundation/vd_folderlistiterator.cpp
  foundation/vd_secureaccess.cpp
  foundation/vd_secureaccessstore.cpp
  foundation/vd_fileref.cpp
  # streams, messages, JSON, predictor
  foundation/vd_iostream.cpp
  foundation/vd_iostreamerrors.cpp
  foundation/vd_iostreamlines.cpp
  foundation/vd_filestream.cpp
  foundation/vd_memstream.cpp
  foundation/predictordecoder.cpp
  foundation/vd_alerthook.cpp
  # script objects told when what they refer to goes away
  foundation/vd_objectgone.cpp
  foundation/vd_message.cpp
  foundation/vd_bigblock.cpp
  foundation/vd_jsonreader.cpp
  foundation/vd_jsonskipper.cpp
  foundation/vd_jsonwriter.cpp
  foundation/vd_jsondocreader.cpp
  foundation/vd_jsondocwriter.cpp
  foundation/vd_jsonsnapshot.cpp
  # delivery, observers, operations, errors, file operations
  foundation/vd_error.cpp
  foundation/vd_handler.cpp
  foundation/vd_dragdescription.cpp
  foundation/vd_notificationcenter.cpp
  foundation/vd_handlerdelivery.cpp
  foundation/vd_observerlist.cpp
  foundation/vd_operation.cpp
  foundation/vd_operationqueue.cpp
  foundation/vd_fileoperation.cpp
  foundation/vd_progresshook.cpp
  foundation/vd_fileop_test.cpp
)
