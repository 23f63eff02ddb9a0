/*
 * Setters for a light's switch, attenuation, spot cut-off and colours. Each stores its value,
 * clamping the numeric ones first, and reports a change even when the value is unchanged.
 */
#include "plugin/scene/light_source.h"

#include <algorithm>
#include <cmath>

namespace zelvaro::scene {

void LightSource::SetShining(bool on) {
    shining_ = on;
    NotifyChange();
}

void LightSource::SetConstantAttenuation(float a) {
    // A negative attenuation becomes 0, and NaN or infinity falls back to the default of 1.
    constantAttenuation_ = std::isfinite(a) ? std::max(a, 0.0f) : 1.0f;
    NotifyChange();
}

void LightSource::SetSpotCutOff(float degrees) {
    // OpenGL accepts 0..90 or exactly 180; anything else shines everywhere.
    spotCutOff_ = std::isfinite(degrees) && degrees >= 0 && degrees <= 90 ? degrees : 180.0f;
    NotifyChange();
}

void LightSource::SetDiffuse(Color c) {
    diffuse_ = c;
    NotifyChange();
}

void LightSource::SetAmbient(Color c) {
    ambient_ = c;
    NotifyChange();
}

void LightSource::SetSpecular(Color c) {
    specular_ = c;
    NotifyChange();
}

}  // namespace zelvaro::scene
