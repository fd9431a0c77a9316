# The quest windows and notifications (the views the models above draw through their interfaces) and the
# quest module.
drill_add_library(fw_quests_ui
    SOURCES src/quest_windows.cpp src/quest_notifications.cpp src/quest_module.cpp
    DEPS drill::fw_quests drill::fw_hud drill::fw_app_tasks drill::engine_di drill::engine_json drill::engine_ui drill::engine_render drill::engine_core)
