#pragma once
// The whole UI toolkit in one include.

#include <engine/ui/canvas.h>        // IWYU pragma: export
#include <engine/ui/event_system.h>  // IWYU pragma: export
#include <engine/ui/graphic.h>
#include <engine/ui/layout_group.h>    // IWYU pragma: export
#include <engine/ui/pointer_events.h>  // IWYU pragma: export
#include <engine/ui/rect_layout.h>     // IWYU pragma: export
#include <engine/ui/rect_transform.h>  // IWYU pragma: export
#include <engine/ui/scroll_rect.h>     // IWYU pragma: export
#include <engine/ui/selectable.h>      // IWYU pragma: export
#include <engine/ui/ui_system.h>       // IWYU pragma: export
