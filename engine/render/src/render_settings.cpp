/*
 * Keeps one RenderSettings and one QualitySettings for the process; Reset assigns defaults into
 * the same object, so references to it stay valid.
 */
#include <engine/render/material.h>
#include <engine/render/render_settings.h>

namespace engine {

RenderSettings& RenderSettings::Current() {
    static RenderSettings settings;
    return settings;
}

void RenderSettings::Reset() {
    Current() = RenderSettings{};
}

QualitySettings& QualitySettings::Current() {
    static QualitySettings settings;
    return settings;
}

void QualitySettings::Reset() {
    Current() = QualitySettings{};
}

}  // namespace engine
