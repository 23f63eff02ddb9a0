#pragma once
// TCubeVisualization: the field of cubes under the lyrics, drawn in the display scene's
// visualization group. The numbers live in TVisualization; this class builds the cubes
// once and copies heights and colours onto them after every update step.

#include "plugin/core/visualization/visualization.h"
#include "plugin/scene/cube_field.h"
#include "plugin/scene/scene_group.h"

namespace zelvaro {

class TCubeVisualization final : public TVisualization {
public:
    // Builds the cubes as a child of `group`, which owns them.
    TCubeVisualization(int radius, VisualizationClock& clock, scene::SceneGroup& group);

    bool Update(const unsigned char* spectrum, const VisualizationSettings& settings,
                std::uint32_t now) override;

    [[nodiscard]] const scene::CubeField& Field() const { return *field_; }

private:
    void ShowOnField();

    scene::CubeField* field_;
};

}  // namespace zelvaro
