#pragma once
// A colour as the scene stores it: red, green, blue and alpha as floats, normally 0..1
// (values outside are kept; the renderer clamps).

namespace zelvaro::scene {

struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace zelvaro::scene
