# The level flow: controllers, generators and their rules, the three presentation kinds and the stage
# flow. Apart from fw_levels because it reports to analytics, which itself reads the level progress.
drill_add_library(fw_level_flow
    SOURCES src/flow/level_flow.cpp src/flow/level_kinds.cpp src/flow/sublevels.cpp
    DEPS drill::fw_levels drill::fw_analytics drill::fw_app drill::engine_ui drill::engine_di drill::engine_tasks)
