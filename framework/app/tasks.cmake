# Asynchronous helpers of the application frame: engine operations, tweens and animations as tasks.
drill_add_library(fw_app_tasks
    SOURCES src/tasks/cancellation_source_root.cpp src/tasks/date_time_extensions.cpp
            src/tasks/tween_extensions.cpp src/tasks/extended_tasks.cpp src/tasks/engine_extensions.cpp
    DEPS drill::engine_tasks drill::engine_tween drill::engine_core drill::engine_render drill::engine_ui)
