#pragma once
// Everything of the task runtime: tasks, completion sources, WhenAll, Forget, the scheduler and its
// awaitables, cancellation.

#include <engine/tasks/cancellation.h>
#include <engine/tasks/scheduler.h>
#include <engine/tasks/task.h>
