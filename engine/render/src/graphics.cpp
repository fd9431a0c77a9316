/*
 * Copies textures into render targets and keeps a short record of the requests. Blit gives the
 * work to the installed handler or, without one, to a nearest-pixel CPU copy, then files the
 * record. Handler and history are shared by the whole process.
 */
#include <engine/log.h>
#include <engine/render/graphics.h>
#include <engine/render/texture.h>

namespace engine {
namespace {

struct State {
    Graphics::BlitHandler handler;
    std::deque<BlitRecord> history;
};

State& GetState() {
    static State state;
    return state;
}

Color Sample(const Texture& source, int x, int y) {
    if (const auto* t2d = dynamic_cast<const Texture2D*>(&source)) {
        return t2d->GetPixel(x, y);
    }
    if (const auto* rt = dynamic_cast<const RenderTexture*>(&source)) {
        return rt->GetPixel(x, y);
    }
    return Color::Clear();
}

bool CopyNearest(const Texture& source, RenderTexture& target) {
    if (source.Width() == 0 || source.Height() == 0) {
        return false;
    }
    target.Create();
    for (int y = 0; y < target.Height(); ++y) {
        // Scales in 64 bits so the product can't overflow: 2 source rows onto 4 target rows read
        // 0, 0, 1, 1.
        int sy = static_cast<int>((static_cast<long long>(y) * source.Height()) / target.Height());
        for (int x = 0; x < target.Width(); ++x) {
            int sx = static_cast<int>((static_cast<long long>(x) * source.Width()) / target.Width());
            target.SetPixel(x, y, Sample(source, sx, sy));
        }
    }
    return true;
}

}  // namespace

bool Graphics::Blit(std::shared_ptr<Texture> source, std::shared_ptr<RenderTexture> target,
                    const Material* material) {
    if (!target) {
        log::Error("Graphics::Blit: no target render texture; nothing drawn");
        return false;
    }
    State& state = GetState();
    BlitRecord record{std::move(source), std::move(target), std::nullopt};
    if (material != nullptr) {
        // Copied, so the record doesn't depend on the caller's material staying alive.
        record.material.emplace(*material);
    }
    bool drew = false;
    // A handler replaces the built-in copy entirely, even if it returns false.
    if (state.handler) {
        drew = state.handler(record);
    } else if (!record.material && record.source && record.source != record.target) {
        drew = CopyNearest(*record.source, *record.target);
    }
    // Filed even when nothing was drawn. Records share ownership of their textures until dropped.
    state.history.push_back(std::move(record));
    if (state.history.size() > kHistory) {
        state.history.pop_front();
    }
    return drew;
}

void Graphics::SetBlitHandler(BlitHandler handler) {
    GetState().handler = std::move(handler);
}

const std::deque<BlitRecord>& Graphics::History() {
    return GetState().history;
}

void Graphics::ClearHistory() {
    GetState().history.clear();
}

}  // namespace engine
