#pragma once
// A point light at the object's position, lighting every solid of its scene (up to eight
// lights are used). A spot cut-off of 180 degrees shines in all directions; smaller
// cut-offs make a spot along the object's direction.

#include "plugin/core/scene/color.h"
#include "plugin/scene/scene_object.h"

namespace zelvaro::scene {

class LightSource : public SceneObject {
public:
    explicit LightSource(std::string name = {}) : SceneObject(std::move(name)) {}

    [[nodiscard]] bool Shining() const { return shining_; }
    void SetShining(bool on);
    [[nodiscard]] float ConstantAttenuation() const { return constantAttenuation_; }
    void SetConstantAttenuation(float a);
    [[nodiscard]] float SpotCutOff() const { return spotCutOff_; }
    void SetSpotCutOff(float degrees);
    [[nodiscard]] Color Diffuse() const { return diffuse_; }
    void SetDiffuse(Color c);
    [[nodiscard]] Color Ambient() const { return ambient_; }
    void SetAmbient(Color c);
    [[nodiscard]] Color Specular() const { return specular_; }
    void SetSpecular(Color c);

private:
    bool shining_ = true;
    float constantAttenuation_ = 1;
    float spotCutOff_ = 180;
    Color diffuse_{1, 1, 1, 1};
    Color ambient_{0, 0, 0, 1};
    Color specular_{1, 1, 1, 1};
};

}  // namespace zelvaro::scene
