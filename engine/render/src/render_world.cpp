#include <engine/core/game_object.h>
#include <engine/render/camera.h>
#include <engine/render/material.h>
#include <engine/render/render_world.h>
#include <engine/render/renderer.h>

#include <algorithm>

namespace engine {

namespace {
template <typename T>
void AddOnce(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) {
        list.push_back(item);
    }
}
}  // namespace

RenderWorld::RenderWorld(SceneManager& scenes) : scenes_(&scenes) {
    cameras_.reserve(8);
    lights_.reserve(8);
    renderers_.reserve(256);
}

const std::vector<Camera*>& RenderWorld::Cameras() {
    // Depth may change after enabling; keep the order true when asked. Insertion sort: stable and in
    // place, so asking every frame allocates nothing (there are only a few cameras).
    for (std::size_t i = 1; i < cameras_.size(); ++i) {
        Camera* camera = cameras_[i];
        std::size_t j = i;
        while (j > 0 && cameras_[j - 1]->depth > camera->depth) {
            cameras_[j] = cameras_[j - 1];
            --j;
        }
        cameras_[j] = camera;
    }
    return cameras_;
}

Camera* RenderWorld::MainCamera() {
    for (Camera* c : Cameras()) {
        if (c->gameObject().CompareTag("MainCamera")) {
            return c;
        }
    }
    return nullptr;
}

void RenderWorld::Add(Camera& camera) {
    if (std::find(cameras_.begin(), cameras_.end(), &camera) == cameras_.end()) {
        // Stable by depth: equal depths keep enable order.
        auto at = std::upper_bound(cameras_.begin(), cameras_.end(), camera.depth,
                                   [](float d, const Camera* c) { return d < c->depth; });
        cameras_.insert(at, &camera);
    }
}
void RenderWorld::Remove(Camera& camera) {
    std::erase(cameras_, &camera);
}
void RenderWorld::Add(Light& light) {
    AddOnce(lights_, &light);
}
void RenderWorld::Remove(Light& light) {
    std::erase(lights_, &light);
}
void RenderWorld::Add(Renderer& renderer) {
    AddOnce(renderers_, &renderer);
}
void RenderWorld::Remove(Renderer& renderer) {
    std::erase(renderers_, &renderer);
}

}  // namespace engine
