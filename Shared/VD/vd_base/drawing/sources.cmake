target_sources(vd_base PRIVATE
)
