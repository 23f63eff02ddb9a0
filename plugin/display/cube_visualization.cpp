/*
 * Mirrors TVisualization onto a CubeField. The constructor places one cube per index at
 * CubePosition. After each update step that ran, ShowOnField copies every cube's z scale and
 * diffuse colour and the shared ambient, then signals Changed once for the whole batch.
 */
#include "plugin/display/cube_visualization.h"

#include <vector>

namespace zelvaro {

TCubeVisualization::TCubeVisualization(int radius, VisualizationClock& clock,
                                       scene::SceneGroup& group)
    : TVisualization(radius, clock), field_(group.AddNewChild<scene::CubeField>("cubes")) {
    std::vector<scene::Vec3> centres(static_cast<std::size_t>(CubeCount()));
    for (int k = 0; k < CubeCount(); ++k) {
        centres[static_cast<std::size_t>(k)] = CubePosition(k);
    }
    field_->Build(centres, CubeEdge());
    ShowOnField();
}

bool TCubeVisualization::Update(const unsigned char* spectrum,
                                const VisualizationSettings& settings, std::uint32_t now) {
    // A step that came too soon leaves the field untouched, so the scene is not marked changed.
    if (!TVisualization::Update(spectrum, settings, now)) {
        return false;
    }
    ShowOnField();
    return true;
}

void TCubeVisualization::ShowOnField() {
    for (int k = 0; k < CubeCount(); ++k) {
        field_->SetCube(static_cast<std::size_t>(k), CubeZScale(k), CubeDiffuse(k));
    }
    field_->SetAmbient(Ambient());
    field_->Changed();
}

}  // namespace zelvaro
