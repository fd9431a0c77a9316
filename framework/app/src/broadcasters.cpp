/*
 * Both components mark their game object at Awake to survive scene changes.
 */
#include <fw/app/broadcasters.h>

#include <engine/core/scene.h>

namespace fw::app {

void MonoEventsBroadcaster::Awake() {
    Scenes().DontDestroyOnLoad(gameObject());
}

void PersistentSceneObject::Awake() {
    Scenes().DontDestroyOnLoad(gameObject());
}

}  // namespace fw::app
