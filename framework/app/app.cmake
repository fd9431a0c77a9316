# Start-up, scene flow and composition root of the application frame.
drill_add_library(fw_app
    SOURCES src/scene_loader.cpp src/device_checks.cpp src/broadcasters.cpp src/app_controller.cpp
            src/loading_bar_widget.cpp src/scene_initers.cpp src/root_vfx.cpp src/installers.cpp
            src/app_root.cpp
    DEPS drill::fw_app_tasks drill::fw_states drill::engine_di drill::engine_core drill::engine_ui drill::engine_render drill::engine_services drill::engine_json drill::fw_data)
